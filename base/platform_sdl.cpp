// The SDL2 backend of the platform layer.
#include "base/platform.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

static SDL_Window* window = nullptr;
static SDL_GLContext glContext = nullptr;
static SDL_DisplayMode fullScreenMode;
static int fullScreenModeSet = 0;
static std::deque<PlatformMessage> postedMessages;
static char lastError[256] = "";

// Set from the event watch as soon as SDL sees the key-down, even while the main thread is busy
// (the loading screen), so a press between two queries is never lost.
static volatile int escapePressed = 0;

static void SetError(const char* what) {
    std::snprintf(lastError, sizeof lastError, "%s: %s", what, SDL_GetError());
}

const char* PlatformError() {
    return lastError;
}

static int SDLCALL WatchEvents(void*, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE) escapePressed = 1;
    return 0;
}

// Drivers that show nothing: a live run on one of them would play on unseen.
static int ShowsNothing(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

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
        if (ShowsNothing(driver) || (std::strcmp(driver, "wayland") == 0 && !waylandReachable)) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

int PlatformInit() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    NameDisplayDrivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SetError("no display available");
        return 0;
    }
    SDL_AddEventWatch(WatchEvents, nullptr);
    return 1;
}

void PlatformUseOffscreen() {
    // Hints, so that SDL_VIDEODRIVER and SDL_AUDIODRIVER set by the caller still win.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
}

void PlatformShutdown() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_DelEventWatch(WatchEvents, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    postedMessages.clear();
}

int PlatformHeadless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || ShowsNothing(driver);
}

int PlatformLoadGl() {
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        SetError("no OpenGL library");
        return 0;
    }
    return 1;
}

int PlatformMessageBox(const char* text, const char* caption, int flags) {
    int yesNo = flags & BoxYesNo;
    if (!PlatformHeadless()) {
        SDL_MessageBoxButtonData buttons[2];
        int count = 0;
        if (yesNo) {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BoxResultYes, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, BoxResultNo, "No"};
            count = 2;
        } else {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          BoxResultOk, "OK"};
            count = 1;
        }
        Uint32 kind = (flags & 0xf0) == BoxIconWarning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        SDL_MessageBoxData box = {kind, nullptr, caption, text, count, buttons, nullptr};
        int pressed = 0;
        if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed < 0 ? BoxResultNone : pressed;
    }
    // No box can be shown: say it on stderr. A question then takes its "No" answer, so nothing waits
    // for a person who is not there.
    std::fprintf(stderr, "tolvarin: %s%s%s\n", caption[0] != ' ' ? caption : "",
                 caption[0] != ' ' ? ": " : "", text);
    return yesNo ? BoxResultNo : BoxResultOk;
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
    if (window != nullptr) SDL_SetWindowFullscreen(window, 0);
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
    window = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (window == nullptr) {
        SetError("cannot create the window");
        return 0;
    }
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowDisplayMode(window, &fullScreenMode);
    // The piece runs without input for minutes: keep the screen saver and power saving away.
    SDL_DisableScreenSaver();
    return 1;
}

int PlatformCreateGlContext(int colorBits, int depthBits) {
    int channel = colorBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Immediate mode, display lists and glBitmap need the compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) {
        SetError("cannot create the OpenGL context");
        return 0;
    }
    if (SDL_GL_MakeCurrent(window, glContext) != 0) {
        SetError("cannot make the OpenGL context current");
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    return 1;
}

void PlatformShowWindow() {
    if (window != nullptr) SDL_ShowWindow(window);
}

void PlatformDestroyWindow() {
    if (glContext != nullptr) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_EnableScreenSaver();
    // Events of the old window must not reach the next one.
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
}

int PlatformHasWindow() {
    return window != nullptr;
}

void PlatformGetClientSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (window != nullptr) SDL_GL_GetDrawableSize(window, width, height);
}

void PlatformSwapBuffers() {
    if (window != nullptr) SDL_GL_SwapWindow(window);
    SDL_PumpEvents();
}

// Virtual-key codes for the keys that have one; everything else lands above 255.
static int VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_TAB:
        return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0d;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
        return 0x12;
    case SDLK_PAUSE:
        return 0x13;
    case SDLK_CAPSLOCK:
        return 0x14;
    case SDLK_ESCAPE:
        return 0x1b;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_END:
        return 0x23;
    case SDLK_HOME:
        return 0x24;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_INSERT:
        return 0x2d;
    case SDLK_DELETE:
        return 0x2e;
    default:
        return 0x100 + (int)(key & 0xffff);
    }
}

static int Translate(const SDL_Event& event, PlatformMessage* message) {
    *message = PlatformMessage{MsgNone, 0, 0, 0};
    switch (event.type) {
    case SDL_QUIT:
        message->type = MsgClose;
        return 1;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            message->type = MsgClose;
            return 1;
        case SDL_WINDOWEVENT_MINIMIZED:
            message->type = MsgSize;
            message->param = SizeMinimized;
            return 1;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            message->type = MsgSize;
            message->param = event.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SizeMaximized : SizeRestored;
            PlatformGetClientSize(&message->width, &message->height);
            return 1;
        default:
            return 0;
        }
    case SDL_KEYDOWN:
        if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
            (event.key.keysym.mod & KMOD_ALT)) {
            if (event.key.repeat) return 0;
            message->type = MsgToggleScreen;
            return 1;
        }
        message->type = MsgKeyDown;
        message->param = VirtualKey(event.key.keysym.sym);
        return 1;
    case SDL_KEYUP:
        message->type = MsgKeyUp;
        message->param = VirtualKey(event.key.keysym.sym);
        return 1;
    default:
        return 0;
    }
}

int PlatformPeekMessage(PlatformMessage* message) {
    // Posted messages are taken before input, as a Windows message queue takes them.
    if (!postedMessages.empty()) {
        *message = postedMessages.front();
        postedMessages.pop_front();
        return 1;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (Translate(event, message)) return 1;
    }
    return 0;
}

void PlatformWaitMessage() {
    if (!postedMessages.empty()) return;
    SDL_WaitEvent(nullptr);
}

void PlatformPostMessage(const PlatformMessage* message) {
    postedMessages.push_back(*message);
}

void PlatformPostQuit() {
    PlatformMessage quit = {MsgQuit, 0, 0, 0};
    PlatformPostMessage(&quit);
}

int PlatformEscapeDown() {
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    int down = keys[SDL_SCANCODE_ESCAPE] != 0 || escapePressed;
    escapePressed = 0;
    return down;
}

unsigned PlatformSystemTicks() {
    return SDL_GetTicks();
}

void PlatformDelay(unsigned ms) {
    SDL_Delay(ms);
}

void PlatformRaiseThreadPriority() {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
}
