// The stand-in used when no sound card can be opened: silent, its play position runs with the
// monotonic clock at the output rate, so the song clock and the pictures keep real time.
#include "music/device.h"

#include <atomic>
#include <chrono>

static unsigned clockRate;
static std::atomic<int64_t> clockStartNs;
static std::atomic<int> clockRunning;
static std::atomic<uint64_t> clockStoppedAt;

static int64_t ClockNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static int ClockOpen(unsigned rate) {
    clockRate = rate;
    clockRunning.store(0);
    clockStoppedAt.store(0);
    return 1;
}

static void ClockClose() {
    clockRunning.store(0);
}

static void ClockStart(const short*, int) {
    clockStoppedAt.store(0);
    clockStartNs.store(ClockNowNs());
    clockRunning.store(1);
}

static uint64_t ClockPosition() {
    if (!clockRunning.load()) return clockStoppedAt.load();
    int64_t ns = ClockNowNs() - clockStartNs.load();
    if (ns < 0) ns = 0;
    // Whole seconds and the remainder apart, so the product cannot overflow in any run length.
    uint64_t frames =
        (uint64_t)(ns / 1000000000) * clockRate + (uint64_t)(ns % 1000000000) * clockRate / 1000000000;
    return frames * 4;
}

static void ClockSilence() {
    clockStoppedAt.store(ClockPosition());
    clockRunning.store(0);
}

static void ClockWritten() {}

const AudioDevice clockDevice = {DeviceClock, "clock",      ClockOpen,     ClockClose,
                                 ClockStart,  ClockSilence, ClockPosition, ClockWritten};
