// The SDL2 side shared by the desktop and browser backends: errors, the event queue with its key
// codes, the clock and thread priority.
#include "platform/sdl/platform_sdl.h"

#include <cstdio>
#include <cstring>
#include <deque>

SDL_Window* sdlWindow = nullptr;
static std::deque<PlatformMessage> postedMessages;
static char lastError[256] = "";

// Set from the event watch as soon as SDL sees the key-down, even while the main thread is busy
// (the loading screen), so a press between two queries is never lost.
static volatile int escapePressed = 0;

// Drivers that show nothing: a live run on one of them would play on unseen.
int SdlShowsNothing(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

void SdlSetError(const char* what) {
    std::snprintf(lastError, sizeof lastError, "%s: %s", what, SDL_GetError());
}

const char* PlatformError() {
    return lastError;
}

int SDLCALL SdlWatchEvents(void*, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE) escapePressed = 1;
    return 0;
}

// Whether this program holds SDL's reference to the GL library: it takes one, however many windows it
// makes, so that shutting down can give it back.
static int glLoaded = 0;

void PlatformShutdown() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // The driver's threads (llvmpipe's rasterisers, its shader cache queue) live as long as the library
    // stays loaded, which quitting the video subsystem alone does not end. Ending them here, rather than
    // in the driver's own exit handlers, leaves none being torn down while the leak check stops the
    // process at exit. The code stays mapped: what the driver never frees is then still named by its
    // library in a leak report, and loading it again costs nothing.
    if (glLoaded) {
        SdlKeepLibrariesMapped();
        SDL_GL_UnloadLibrary();
    }
    glLoaded = 0;
    SDL_DelEventWatch(SdlWatchEvents, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    postedMessages.clear();
}

int PlatformHeadless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || SdlShowsNothing(driver);
}

int PlatformLoadGl() {
    if (glLoaded) return 1;
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        SdlSetError("no OpenGL library");
        return 0;
    }
    glLoaded = 1;
    return 1;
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

int SdlHasPostedMessage() {
    return !postedMessages.empty();
}

void PlatformPostMessage(const PlatformMessage* message) {
    postedMessages.push_back(*message);
}

void PlatformPostQuit() {
    PlatformMessage quit = {MsgQuit, 0, 0, 0};
    PlatformPostMessage(&quit);
}

void SdlAskForBuffers(int colorBits, int depthBits) {
    int channel = colorBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

int PlatformHasWindow() {
    return sdlWindow != nullptr;
}

void PlatformGetClientSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (sdlWindow != nullptr) SDL_GL_GetDrawableSize(sdlWindow, width, height);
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
