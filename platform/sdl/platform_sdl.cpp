// The SDL2 side shared by the desktop and browser backends: errors, the event queue, the clock and
// thread priority.
#include "platform/sdl/platform_sdl.h"

#include <cstdio>
#include <cstring>
#include <deque>

SDL_Window* sdlWindow = nullptr;
static std::deque<PlatformEvent> postedEvents;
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
    postedEvents.clear();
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

static int Translate(const SDL_Event& event, PlatformEvent* taken) {
    *taken = PlatformEvent{EventNone, 0, 0};
    switch (event.type) {
    case SDL_QUIT:
        taken->type = EventClose;
        return 1;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            taken->type = EventClose;
            return 1;
        case SDL_WINDOWEVENT_MINIMIZED:
            taken->type = EventMinimize;
            return 1;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            taken->type = EventResize;
            PlatformGetClientSize(&taken->width, &taken->height);
            return 1;
        default:
            return 0;
        }
    case SDL_KEYDOWN:
        // Alt+Enter, once per press, asks for the screen-mode toggle; Escape is watched apart
        // (SdlWatchEvents) and no other key means anything.
        if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
            (event.key.keysym.mod & KMOD_ALT) && !event.key.repeat) {
            taken->type = EventToggleScreen;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int PlatformNextEvent(PlatformEvent* taken) {
    // Queued quits are taken before input, as a Windows message queue takes posted messages.
    if (!postedEvents.empty()) {
        *taken = postedEvents.front();
        postedEvents.pop_front();
        return 1;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (Translate(event, taken)) return 1;
    }
    return 0;
}

int SdlHasPostedEvent() {
    return !postedEvents.empty();
}

void PlatformPostQuit() {
    postedEvents.push_back(PlatformEvent{EventQuit, 0, 0});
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
