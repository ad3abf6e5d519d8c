/*
 * Opens an offscreen GL context with the fixed state and viewport for drawing tests, and closes it
 * again.
 */
#include "tests/support/gl_test.h"

#include "base/gl_state.h"
#include "base/platform.h"

int OpenTestGlContext(int width, int height) {
    if (!PlatformOpenOffscreenGl(width, height)) return 0;
    ApplyFixedGlState();
    ResizeViewport(width, height);
    return 1;
}

void CloseTestGlContext() {
    if (PlatformHasWindow()) PlatformDestroyWindow();
    PlatformShutdown();
}
