// The tick count the program reads: the system's, or a clock set in its place (capture and tests
// drive the frames by it). The same on every system.
#include "base/platform.h"

static unsigned (*tickSource)() = nullptr;

unsigned PlatformTicks() {
    return tickSource != nullptr ? tickSource() : PlatformSystemTicks();
}

void PlatformSetTickSource(unsigned (*source)()) {
    tickSource = source;
}
