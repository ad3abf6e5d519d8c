// The Windows backend of the platform layer: the window class "tlv", one window with a WGL context,
// the paint-driven message loop, ChangeDisplaySettings for full screen, message boxes and the tick
// count. Offscreen, the context draws into a framebuffer object of the window's size instead.
#include "base/platform.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <deque>

static HINSTANCE instance;
static int classRegistered = 0;
static HWND window = nullptr;
static HDC windowDc = nullptr;
static HGLRC glContext = nullptr;
static int windowWidth = 0, windowHeight = 0;
static int offscreen = 0;
static int fullScreenModeSet = 0;
static std::deque<PlatformEvent> postedEvents; // taken first, as the system's own queue does
static std::deque<PlatformEvent> windowEvents; // what the window procedure translated
static char lastError[256] = "";
static volatile LONG escapePressed = 0;

static const char* const className = "tlv";

static void SetError(const char* what) {
    std::snprintf(lastError, sizeof lastError, "%s (error %lu)", what, (unsigned long)GetLastError());
}

const char* PlatformError() {
    return lastError;
}

// A GUI program has no console; started from one, its messages still belong there.
static int AttachParentConsole() {
    if (GetStdHandle(STD_ERROR_HANDLE) != nullptr) return 0;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return 0;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    return 1;
}
static const int consoleAttached = AttachParentConsole();

static void Queue(PlatformEventType type, int width, int height) {
    windowEvents.push_back(PlatformEvent{type, width, height});
}

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            Queue(EventMinimize, 0, 0);
            return 0;
        }
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
            Queue(EventResize, LOWORD(lParam), HIWORD(lParam));
            return 0;
        }
        break;
    case WM_PAINT:
        // The loop takes paints itself (PlatformNextEvent); one that reaches here comes from a modal
        // loop (a window drag, a message box), which would otherwise spin on it.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_CLOSE:
        Queue(EventClose, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Enter, once per press, asks for the screen-mode toggle.
        if (wParam == VK_RETURN && (lParam & (1 << 29))) {
            if (!(lParam & (1 << 30))) Queue(EventToggleScreen, 0, 0);
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys with a virtual-key code are absorbed; only Escape means anything (PlatformEscapeDown).
        if (wParam > 255) break;
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE) escapePressed = 1;
        return 0;
    case WM_SYSCOMMAND:
        // The piece runs without input for minutes: no screen saver, no monitor power-off.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
        break;
    case WM_USER + 1:
        // The screen-mode toggle, accepted from any sender.
        Queue(EventToggleScreen, 0, 0);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int PlatformInit() {
    instance = GetModuleHandleA(nullptr);
    return 1;
}

void PlatformUseOffscreen() {
    offscreen = 1;
}

void PlatformShutdown() {
    if (classRegistered) UnregisterClassA(className, instance);
    classRegistered = 0;
    postedEvents.clear();
    windowEvents.clear();
}

int PlatformHeadless() {
    return offscreen;
}

// Registering the class that every window of the program uses.
int PlatformLoadGl() {
    if (classRegistered) return 1;
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOWTEXT + 1);
    windowClass.lpszClassName = className;
    if (!RegisterClassExA(&windowClass)) {
        SetError("cannot register the window class");
        return 0;
    }
    classRegistered = 1;
    return 1;
}

BoxAnswer PlatformMessageBox(const char* text, const char* caption, BoxButtons buttons, BoxIcon icon) {
    if (!offscreen) {
        UINT type = buttons == BoxYesNo ? MB_YESNO : MB_OK;
        if (icon == BoxQuestion) type |= MB_ICONQUESTION;
        if (icon == BoxWarning) type |= MB_ICONWARNING;
        int pressed = MessageBoxA(nullptr, text, caption, type);
        if (pressed != 0) return pressed == IDYES ? AnswerYes : pressed == IDNO ? AnswerNo : AnswerOk;
    }
    // Offscreen nobody is there to answer: the text goes to stderr and a question takes "No".
    std::fprintf(stderr, "tolvarin: %s%s%s\n", caption[0] != ' ' ? caption : "",
                 caption[0] != ' ' ? ": " : "", text);
    return buttons == BoxYesNo ? AnswerNo : AnswerOk;
}

int PlatformSetDisplayMode(int width, int height, int bits) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = (DWORD)width;
    mode.dmPelsHeight = (DWORD)height;
    mode.dmBitsPerPel = (DWORD)bits;
    fullScreenModeSet = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    return fullScreenModeSet;
}

void PlatformRestoreDisplayMode() {
    if (fullScreenModeSet) ChangeDisplaySettingsA(nullptr, 0);
    fullScreenModeSet = 0;
}

void PlatformShowCursor(int show) {
    ShowCursor(show ? TRUE : FALSE);
}

int PlatformCreateWindow(const char* title, int width, int height, int fullScreen) {
    if (!PlatformLoadGl()) return 0;
    DWORD style = WS_OVERLAPPEDWINDOW, exStyle = WS_EX_APPWINDOW;
    RECT rect = {0, 0, width, height};
    if (fullScreen && fullScreenModeSet) {
        style = WS_POPUP;
        exStyle = WS_EX_APPWINDOW | WS_EX_TOPMOST;
    } else {
        // The client area, not the frame, measures width x height.
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    window = CreateWindowExA(exStyle, className, title, style, 0, 0, rect.right - rect.left,
                             rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        SetError("cannot create the window");
        return 0;
    }
    windowDc = GetDC(window);
    if (windowDc == nullptr) {
        SetError("cannot get the window's device context");
        DestroyWindow(window);
        window = nullptr;
        return 0;
    }
    windowWidth = width;
    windowHeight = height;
    return 1;
}

// Offscreen drawing: a framebuffer object (OpenGL 3.0 or ARB_framebuffer_object) with a colour and a
// 16-bit depth renderbuffer, bound for drawing and reading. A hidden window's own pixels are not
// guaranteed to exist, and the size may exceed the screen.
typedef void(APIENTRY* GenNames)(GLsizei, GLuint*);
typedef void(APIENTRY* BindName)(GLenum, GLuint);
typedef void(APIENTRY* Storage)(GLenum, GLenum, GLsizei, GLsizei);
typedef void(APIENTRY* Attach)(GLenum, GLenum, GLenum, GLuint);
typedef GLenum(APIENTRY* Status)(GLenum);
typedef void(APIENTRY* DeleteNames)(GLsizei, const GLuint*);

static const GLenum glFramebuffer = 0x8D40, glRenderbuffer = 0x8D41, glColorAttachment0 = 0x8CE0,
                    glDepthAttachment = 0x8D00, glFramebufferComplete = 0x8CD5, glDepthComponent16 = 0x81A5,
                    glRgba8 = 0x8058;
static GLuint framebuffer = 0, renderbuffers[2] = {0, 0};

template <typename Function> static Function GlFunction(const char* name) {
    PROC function = wglGetProcAddress(name);
    // Some drivers answer with small values instead of null for what they lack.
    if ((INT_PTR)function >= -1 && (INT_PTR)function <= 3) return nullptr;
    // Through the generic function type, which any function pointer may be cast to and from.
    return (Function)(void (*)())function;
}

static int CreateOffscreenBuffer(int width, int height) {
    GenNames genFramebuffers = GlFunction<GenNames>("glGenFramebuffers");
    BindName bindFramebuffer = GlFunction<BindName>("glBindFramebuffer");
    GenNames genRenderbuffers = GlFunction<GenNames>("glGenRenderbuffers");
    BindName bindRenderbuffer = GlFunction<BindName>("glBindRenderbuffer");
    Storage renderbufferStorage = GlFunction<Storage>("glRenderbufferStorage");
    Attach framebufferRenderbuffer = GlFunction<Attach>("glFramebufferRenderbuffer");
    Status checkFramebufferStatus = GlFunction<Status>("glCheckFramebufferStatus");
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
        !renderbufferStorage || !framebufferRenderbuffer || !checkFramebufferStatus) {
        std::snprintf(lastError, sizeof lastError, "the OpenGL driver has no framebuffer objects");
        return 0;
    }
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(glFramebuffer, framebuffer);
    genRenderbuffers(2, renderbuffers);
    bindRenderbuffer(glRenderbuffer, renderbuffers[0]);
    renderbufferStorage(glRenderbuffer, glRgba8, width, height);
    framebufferRenderbuffer(glFramebuffer, glColorAttachment0, glRenderbuffer, renderbuffers[0]);
    bindRenderbuffer(glRenderbuffer, renderbuffers[1]);
    renderbufferStorage(glRenderbuffer, glDepthComponent16, width, height);
    framebufferRenderbuffer(glFramebuffer, glDepthAttachment, glRenderbuffer, renderbuffers[1]);
    if (checkFramebufferStatus(glFramebuffer) != glFramebufferComplete) {
        std::snprintf(lastError, sizeof lastError, "cannot make an offscreen buffer of %d x %d", width,
                      height);
        return 0;
    }
    glViewport(0, 0, width, height);
    return 1;
}

static void DeleteOffscreenBuffer() {
    if (!framebuffer) return;
    BindName bindFramebuffer = GlFunction<BindName>("glBindFramebuffer");
    DeleteNames deleteFramebuffers = GlFunction<DeleteNames>("glDeleteFramebuffers");
    DeleteNames deleteRenderbuffers = GlFunction<DeleteNames>("glDeleteRenderbuffers");
    if (bindFramebuffer) bindFramebuffer(glFramebuffer, 0);
    if (deleteRenderbuffers) deleteRenderbuffers(2, renderbuffers);
    if (deleteFramebuffers) deleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
    renderbuffers[0] = renderbuffers[1] = 0;
}

int PlatformCreateGlContext(int colorBits, int depthBits) {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = (BYTE)colorBits;
    descriptor.cDepthBits = (BYTE)depthBits;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(windowDc, &descriptor);
    if (format == 0 || !SetPixelFormat(windowDc, format, &descriptor)) {
        SetError("no suitable pixel format");
        return 0;
    }
    glContext = wglCreateContext(windowDc);
    if (glContext == nullptr) {
        SetError("cannot create the OpenGL context");
        return 0;
    }
    if (!wglMakeCurrent(windowDc, glContext)) {
        SetError("cannot make the OpenGL context current");
        wglDeleteContext(glContext);
        glContext = nullptr;
        return 0;
    }
    if (offscreen && !CreateOffscreenBuffer(windowWidth, windowHeight)) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext);
        glContext = nullptr;
        return 0;
    }
    return 1;
}

void PlatformShowWindow() {
    if (window == nullptr || offscreen) return;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
}

void PlatformDestroyWindow() {
    if (glContext != nullptr) {
        DeleteOffscreenBuffer();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext);
        glContext = nullptr;
    }
    if (window != nullptr) {
        if (windowDc != nullptr) ReleaseDC(window, windowDc);
        windowDc = nullptr;
        DestroyWindow(window);
        window = nullptr;
    }
    // Messages of the old window must not reach the next one.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (message.message != WM_PAINT) DispatchMessageA(&message);
    }
    windowEvents.clear();
}

int PlatformHasWindow() {
    return window != nullptr;
}

void PlatformGetClientSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (window == nullptr) return;
    if (offscreen) {
        *width = windowWidth;
        *height = windowHeight;
        return;
    }
    RECT rect;
    if (GetClientRect(window, &rect)) {
        *width = rect.right - rect.left;
        *height = rect.bottom - rect.top;
    }
}

// Dispatches what is waiting, up to the next paint, so the window stays responsive while the main
// thread is busy (the loading screen); the translated messages wait for the loop.
static void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_PAINT) return;
        DispatchMessageA(&message);
    }
}

void PlatformSwapBuffers() {
    if (windowDc != nullptr && !offscreen) SwapBuffers(windowDc);
    PumpMessages();
}

int PlatformNextEvent(PlatformEvent* event) {
    for (;;) {
        std::deque<PlatformEvent>* queue = !postedEvents.empty()   ? &postedEvents
                                           : !windowEvents.empty() ? &windowEvents
                                                                   : nullptr;
        if (queue != nullptr) {
            *event = queue->front();
            queue->pop_front();
            return 1;
        }
        MSG system;
        if (!PeekMessageA(&system, nullptr, 0, 0, PM_REMOVE)) return 0;
        // The window is never validated, so the system hands out a paint whenever nothing else waits:
        // that is the caller's turn to draw a frame.
        if (system.message == WM_PAINT) return 0;
        DispatchMessageA(&system);
    }
}

void PlatformWaitEvent() {
    if (!postedEvents.empty() || !windowEvents.empty()) return;
    WaitMessage();
}

void PlatformPostQuit() {
    postedEvents.push_back(PlatformEvent{EventQuit, 0, 0});
}

int PlatformEscapeDown() {
    // The 16-bit state: down now, or pressed since the previous query; plus a key-down the window saw.
    int down = (SHORT)GetAsyncKeyState(VK_ESCAPE) != 0 || InterlockedExchange(&escapePressed, 0) != 0;
    return down;
}

unsigned PlatformSystemTicks() {
    return GetTickCount();
}

void PlatformDelay(unsigned ms) {
    Sleep(ms);
}

void PlatformRaiseThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

int PlatformEndMain(int code) {
    return code;
}
