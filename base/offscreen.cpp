// The offscreen set-up, the same on every system: it only combines the backend's own calls.
#include "base/platform.h"

int PlatformOpenOffscreenGl(int width, int height) {
    PlatformUseOffscreen();
    if (!PlatformInit() || !PlatformLoadGl()) return 0;
    if (PlatformHasWindow()) PlatformDestroyWindow();
    if (!PlatformCreateWindow("Tolvarin", width, height, 0)) return 0;
    if (!PlatformCreateGlContext(32, 16)) {
        PlatformDestroyWindow();
        return 0;
    }
    return 1;
}
