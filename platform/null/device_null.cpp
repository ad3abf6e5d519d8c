// The null system's sound card, which never opens: the music then runs on the silent clock stand-in,
// and a capture on the manual device as everywhere.
#include "music/device.h"

static int NoCardOpen(unsigned) {
    return 0;
}

static void NoCardClose() {}

static void NoCardStart(const short*, int) {}

static void NoCardSilence() {}

static uint64_t NoCardPosition() {
    return 0;
}

static void NoCardWritten() {}

const AudioDevice soundCardDevice = {DeviceSdl,   "none",        NoCardOpen,     NoCardClose,
                                     NoCardStart, NoCardSilence, NoCardPosition, NoCardWritten};
