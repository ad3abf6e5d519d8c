// What the SDL2 backends (desktop and browser) share, beyond the platform layer itself.
#pragma once

#include "base/platform.h"

#include <SDL2/SDL.h>

extern SDL_Window* sdlWindow; // the one window, once created

void SdlSetError(const char* what);                  // PlatformError becomes "what: SDL's own error"
int SDLCALL SdlWatchEvents(void*, SDL_Event* event); // notes Escape the moment SDL sees it
int SdlShowsNothing(const char* driver);             // offscreen and dummy drivers
int SdlHasPostedEvent();
// The frame buffer a new context should have: colour bits as 8 or 5 per channel, no alpha, no stencil,
// the depth bits asked for, double buffered.
void SdlAskForBuffers(int colorBits, int depthBits);
// Marks every shared library loaded so far never to be unmapped, so that unloading the GL library ends
// the driver's display and threads but leaves its code in place (a no-op where nothing is shared).
void SdlKeepLibrariesMapped();
