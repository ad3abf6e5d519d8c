// The desktop SDL2 backend of the platform layer: driver choice, message boxes, display modes, the
// window and its OpenGL context.
#include "platform/linux/keep_mapped.h"
#include "platform/sdl/platform_sdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static SDL_GLContext glContext = nullptr;
static SDL_DisplayMode fullScreenMode;
static int fullScreenModeSet = 0;
// Left to itself, SDL falls back to a driver that shows nothing when it finds no display. Unless a
// driver was named (SDL_VIDEODRIVER, or the hint a capture sets), only those that can show a window
// are tried, in SDL's own order. Wayland is left out when it has no socket to look for: trying it
// then only prints an error of its own.
static void NameDisplayDrivers() {
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (named != nullptr && named[0] != '\0') return;
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    int waylandReachable =
        (socket != nullptr && socket[0] == '/') || (runtimeDir != nullptr && runtimeDir[0] != '\0');
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* driver = SDL_GetVideoDriver(i);
        if (SdlShowsNothing(driver) || (std::strcmp(driver, "wayland") == 0 && !waylandReachable)) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

int PlatformInit() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    NameDisplayDrivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SdlSetError("no display available");
        return 0;
    }
    SDL_AddEventWatch(SdlWatchEvents, nullptr);
    return 1;
}

void PlatformUseOffscreen() {
    // Hints, so that SDL_VIDEODRIVER and SDL_AUDIODRIVER set by the caller still win.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
}

BoxAnswer PlatformMessageBox(const char* text, const char* caption, BoxButtons buttons, BoxIcon icon) {
    if (!PlatformHeadless()) {
        SDL_MessageBoxButtonData choices[2];
        int count = 0;
        if (buttons == BoxYesNo) {
            choices[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerYes, "Yes"};
            choices[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AnswerNo, "No"};
            count = 2;
        } else {
            choices[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          AnswerOk, "OK"};
            count = 1;
        }
        Uint32 kind = icon == BoxWarning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        SDL_MessageBoxData box = {kind, nullptr, caption, text, count, choices, nullptr};
        int pressed = 0;
        if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed < 0 ? AnswerNone : (BoxAnswer)pressed;
    }
    // No box can be shown: say it on stderr. A question then takes its "No" answer, so nothing waits
    // for a person who is not there.
    std::fprintf(stderr, "tolvarin: %s%s%s\n", caption[0] != ' ' ? caption : "",
                 caption[0] != ' ' ? ": " : "", text);
    return buttons == BoxYesNo ? AnswerNo : AnswerOk;
}

int PlatformSetDisplayMode(int width, int height, int bits) {
    SDL_DisplayMode wanted = {0, width, height, 0, nullptr};
    SDL_DisplayMode closest;
    fullScreenModeSet = 0;
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) return 0;
    if (closest.w != width || closest.h != height) return 0;
    if (closest.format != SDL_PIXELFORMAT_UNKNOWN && (int)SDL_BITSPERPIXEL(closest.format) < bits - 8)
        return 0;
    fullScreenMode = closest;
    fullScreenModeSet = 1;
    return 1;
}

void PlatformRestoreDisplayMode() {
    // Leaving full screen gives the desktop its own mode back.
    if (sdlWindow != nullptr) SDL_SetWindowFullscreen(sdlWindow, 0);
    fullScreenModeSet = 0;
}

void PlatformShowCursor(int show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int PlatformCreateWindow(const char* title, int width, int height, int fullScreen) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (fullScreen && fullScreenModeSet)
        flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN;
    // At the top-left of the desktop, as a full-screen window would be.
    sdlWindow = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (sdlWindow == nullptr) {
        SdlSetError("cannot create the sdlWindow");
        return 0;
    }
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowDisplayMode(sdlWindow, &fullScreenMode);
    // The piece runs without input for minutes: keep the screen saver and power saving away.
    SDL_DisableScreenSaver();
    return 1;
}

int PlatformCreateGlContext(int colorBits, int depthBits) {
    SdlAskForBuffers(colorBits, depthBits);
    // Immediate mode, display lists and glBitmap need the compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    glContext = SDL_GL_CreateContext(sdlWindow);
    if (glContext == nullptr) {
        SdlSetError("cannot create the OpenGL context");
        return 0;
    }
    if (SDL_GL_MakeCurrent(sdlWindow, glContext) != 0) {
        SdlSetError("cannot make the OpenGL context current");
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    return 1;
}

void SdlKeepLibrariesMapped() {
    KeepLibrariesMapped();
}

void PlatformShowWindow() {
    if (sdlWindow != nullptr) SDL_ShowWindow(sdlWindow);
}

void PlatformDestroyWindow() {
    if (glContext != nullptr) {
        SDL_GL_MakeCurrent(sdlWindow, nullptr);
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
    }
    SDL_EnableScreenSaver();
    // Events of the old window must not reach the next one.
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
}

void PlatformSwapBuffers() {
    if (sdlWindow != nullptr) SDL_GL_SwapWindow(sdlWindow);
    SDL_PumpEvents();
}

void PlatformWaitEvent() {
    if (SdlHasPostedEvent()) return;
    SDL_WaitEvent(nullptr);
}

int PlatformEndMain(int code) {
    return code;
}
