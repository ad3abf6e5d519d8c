// The stand-in advanced by its caller: nothing plays until ManualDeviceConsume hands it frames, so an
// offline capture or a test sees the same blocks refilled at the same frames on every run.
#include "music/device.h"

#include <atomic>
#include <cstring>

static const short* manualPcm;
static int manualPcmFrames;
static int manualCursor;
static std::atomic<uint64_t> manualConsumed;

static int ManualOpen(unsigned) {
    return 1;
}

static void ManualClose() {
    manualPcm = nullptr;
    manualPcmFrames = 0;
}

static void ManualStart(const short* pcm, int frames) {
    manualPcm = pcm;
    manualPcmFrames = frames > 0 ? frames : 0;
    manualCursor = 0;
    manualConsumed.store(0);
}

static void ManualSilence() {
    manualPcm = nullptr;
    manualPcmFrames = 0;
}

static uint64_t ManualPosition() {
    return manualConsumed.load();
}

static void ManualWritten() {}

void ManualDeviceConsume(int frames, short* heard) {
    if (frames <= 0) return;
    if (!manualPcm || manualPcmFrames == 0) {
        if (heard) memset(heard, 0, (size_t)frames * 4);
        return;
    }
    int done = 0;
    while (done < frames) {
        int n = frames - done;
        if (n > manualPcmFrames - manualCursor) n = manualPcmFrames - manualCursor;
        if (heard) memcpy(heard + done * 2, manualPcm + manualCursor * 2, (size_t)n * 4);
        done += n;
        manualCursor += n;
        if (manualCursor == manualPcmFrames) manualCursor = 0;
    }
    manualConsumed.fetch_add((uint64_t)frames * 4);
}

const AudioDevice manualDevice = {DeviceManual, "manual",      ManualOpen,     ManualClose,
                                  ManualStart,  ManualSilence, ManualPosition, ManualWritten};
