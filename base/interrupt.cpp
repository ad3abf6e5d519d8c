// Ctrl+C and termination requests noted instead of obeyed at once, so that a long offline job can
// stop between two steps and remove what it had only half written.
#include "base/platform.h"

#include <csignal>

static volatile std::sig_atomic_t interrupted = 0;

static void OnInterrupt(int) {
    interrupted = 1;
}

void PlatformCatchInterrupts() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

int PlatformInterrupted() {
    return interrupted;
}
