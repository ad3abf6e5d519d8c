// The null system's platform layer: no display, so a live run is refused at PlatformInit; offscreen, the
// GL context comes from Mesa's EGL on its surfaceless platform, with no window system at all, and draws
// into a buffer of the window's size, which glReadPixels reads.
#include "base/platform.h"
#include "platform/linux/keep_mapped.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>

static int offscreen = 0;
static EGLDisplay display = EGL_NO_DISPLAY;
static EGLContext context = EGL_NO_CONTEXT;
static EGLSurface surface = EGL_NO_SURFACE;
static int windowOpen = 0, windowWidth = 0, windowHeight = 0;
static std::deque<PlatformEvent> postedEvents;
static char lastError[256] = "";

static void SetError(const char* what) {
    std::snprintf(lastError, sizeof lastError, "%s (EGL error 0x%x)", what, (unsigned)eglGetError());
}

const char* PlatformError() {
    return lastError;
}

int PlatformInit() {
    if (offscreen) return 1;
    std::snprintf(lastError, sizeof lastError, "no display: this build draws offscreen only");
    return 0;
}

void PlatformUseOffscreen() {
    offscreen = 1;
}

void PlatformShutdown() {
    // Ending the display unloads the driver and ends its threads before the leak check at exit; what it
    // never freed stays named by its library.
    if (display != EGL_NO_DISPLAY) {
        KeepLibrariesMapped();
        eglTerminate(display);
    }
    display = EGL_NO_DISPLAY;
    postedEvents.clear();
}

int PlatformHeadless() {
    return 1;
}

int PlatformLoadGl() {
    if (display != EGL_NO_DISPLAY) return 1;
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr) {
        SetError("EGL cannot name a platform");
        return 0;
    }
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        SetError("no EGL display without a window system");
        display = EGL_NO_DISPLAY;
        return 0;
    }
    return 1;
}

BoxAnswer PlatformMessageBox(const char* text, const char* caption, BoxButtons buttons, BoxIcon) {
    std::fprintf(stderr, "tolvarin: %s%s%s\n", caption[0] != ' ' ? caption : "",
                 caption[0] != ' ' ? ": " : "", text);
    return buttons == BoxYesNo ? AnswerNo : AnswerOk;
}

int PlatformSetDisplayMode(int, int, int) {
    return 0;
}

void PlatformRestoreDisplayMode() {}

void PlatformShowCursor(int) {}

static void ReleaseContext() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
}

// The window is only the size of the buffer the context will draw into.
int PlatformCreateWindow(const char*, int width, int height, int) {
    windowOpen = 1;
    windowWidth = width;
    windowHeight = height;
    return 1;
}

// The config a window would have: 8 or 5 bits a channel, no alpha, the depth bits asked for, no stencil.
// EGL lists the deepest colours first, so the match is picked out by hand.
static EGLConfig ChooseConfig(int colorBits, int depthBits) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_NONE};
    EGLConfig configs[256];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 256, &count)) return nullptr;
    const EGLint channel = colorBits >= 24 ? 8 : 5;
    for (EGLint i = 0; i < count; i++) {
        EGLint red, green, blue, alpha, depth, stencil;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &stencil);
        if (red == channel && green == (channel == 5 ? 6 : 8) && blue == channel && alpha == 0 &&
            depth == depthBits && stencil == 0)
            return configs[i];
    }
    return nullptr;
}

// A pbuffer rather than a framebuffer object: the driver lays it out as it does a window's buffer, so
// every pixel comes out as a window on the same driver would draw it.
int PlatformCreateGlContext(int colorBits, int depthBits) {
    EGLConfig config = ChooseConfig(colorBits, depthBits);
    if (config == nullptr) {
        std::snprintf(lastError, sizeof lastError, "no EGL config of %d-bit colour and %d-bit depth",
                      colorBits, depthBits);
        return 0;
    }
    const EGLint size[] = {EGL_WIDTH, windowWidth, EGL_HEIGHT, windowHeight, EGL_NONE};
    // Immediate mode, display lists and glBitmap need the compatibility profile.
    const EGLint profile[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                              EGL_NONE};
    if ((surface = eglCreatePbufferSurface(display, config, size)) == EGL_NO_SURFACE) {
        SetError("cannot make the drawing buffer");
    } else if (!eglBindAPI(EGL_OPENGL_API) ||
               (context = eglCreateContext(display, config, EGL_NO_CONTEXT, profile)) == EGL_NO_CONTEXT) {
        SetError("cannot create the OpenGL context");
    } else if (!eglMakeCurrent(display, surface, surface, context)) {
        SetError("cannot make the OpenGL context current");
    } else {
        return 1;
    }
    ReleaseContext();
    return 0;
}

void PlatformShowWindow() {}

void PlatformDestroyWindow() {
    ReleaseContext();
    windowOpen = 0;
}

int PlatformHasWindow() {
    return windowOpen;
}

void PlatformGetClientSize(int* width, int* height) {
    *width = windowOpen ? windowWidth : 0;
    *height = windowOpen ? windowHeight : 0;
}

// Nothing is shown and nothing is sent.
void PlatformSwapBuffers() {}

int PlatformNextEvent(PlatformEvent* event) {
    if (postedEvents.empty()) return 0;
    *event = postedEvents.front();
    postedEvents.pop_front();
    return 1;
}

void PlatformWaitEvent() {}

void PlatformPostQuit() {
    postedEvents.push_back(PlatformEvent{EventQuit, 0, 0});
}

int PlatformEscapeDown() {
    return 0;
}

unsigned PlatformSystemTicks() {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return (unsigned)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           start)
        .count();
}

void PlatformDelay(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PlatformRaiseThreadPriority() {}

int PlatformEndMain(int code) {
    return code;
}
