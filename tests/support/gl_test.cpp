#include "tests/support/gl_test.h"

#include "base/gl_state.h"
#include "base/platform.h"

#include <SDL2/SDL.h>

int OpenTestGlContext(int width, int height) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!PlatformInit() || !PlatformLoadGl()) return 0;
    if (PlatformHasWindow()) PlatformDestroyWindow();
    if (!PlatformCreateWindow("test", width, height, 0)) return 0;
    if (!PlatformCreateGlContext(32, 16)) {
        PlatformDestroyWindow();
        return 0;
    }
    ApplyFixedGlState();
    ResizeViewport(width, height);
    return 1;
}

void CloseTestGlContext() {
    if (PlatformHasWindow()) PlatformDestroyWindow();
}
