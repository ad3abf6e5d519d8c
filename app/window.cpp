// The entry routine, the window and its GL context, and the window procedure.
#include "app/window.h"

#include "base/gl_state.h"
#include "base/platform.h"
#include "music/music.h"

#include <cstring>

int keepRunning = 0;
int wantFullScreen = 0;
AppWindow* mainWindow = nullptr;

static void ShowError() {
    PlatformMessageBox("Error ocurred!", " ", BoxOk, BoxWarning);
}

int RegisterAppClass() {
    // Loading the GL library plays the part of registering a window class that can hold a context.
    if (!PlatformLoadGl()) {
        ShowError();
        return 0;
    }
    return 1;
}

int SetDisplayMode(int width, int height, int bits) {
    return PlatformSetDisplayMode(width, height, bits);
}

int CreateAppWindow(AppWindow* window) {
    // A refused mode switch falls back to a window and clears fullScreen. DestroyAppWindow then
    // neither restores a mode nor shows a cursor that was never hidden.
    if (window->fullScreen == 1) {
        if (!SetDisplayMode(window->width, window->height, window->bitsPerPixel)) {
            PlatformMessageBox("ChScrRes Failed\nRunning in Window", "Err", BoxOk, BoxWarning);
            window->fullScreen = 0;
        } else {
            PlatformShowCursor(0);
        }
    }
    if (!PlatformCreateWindow(window->title, window->width, window->height, window->fullScreen)) return 0;
    // On failure the window is destroyed as well, so a 0 from here leaves nothing open.
    if (!PlatformCreateGlContext(window->bitsPerPixel, 16)) {
        PlatformDestroyWindow();
        return 0;
    }
    PlatformShowWindow();
    window->active = 1;
    // The requested size, not the measured one: a refused full-screen switch still draws 1024 x 768.
    ResizeViewport(window->width, window->height);
    // Timing starts from creation, so the first paint measures from here rather than from an old
    // window.
    window->lastTick = PlatformTicks();
    return 1;
}

int DestroyAppWindow(AppWindow* window) {
    if (PlatformHasWindow()) PlatformDestroyWindow();
    if (window->fullScreen == 1) {
        PlatformRestoreDisplayMode();
        PlatformShowCursor(1);
    }
    return 1;
}

int InitGlState(AppWindow* window) {
    // Points at AppMain's local record, so it refers to a live window only while AppMain runs.
    mainWindow = window;
    ApplyFixedGlState();
    // A re-created window has a new context without the textures of the first frame.
    if (firstFrameDone) rebuildTextures = 1;
    MusicInit();
    return 1;
}

void RequestQuit(AppWindow* window) {
    (void)window;
    // The posted quit ends RunMessageLoop, and clearing keepRunning stops AppMain from creating
    // another window.
    PlatformPostQuit();
    keepRunning = 0;
}

int WindowProc(AppWindow* window, const PlatformEvent* event) {
    switch (event->type) {
    case EventMinimize:
        window->active = 0;
        return 0;
    case EventResize:
        window->active = 1;
        ResizeViewport(event->width, event->height);
        return 0;
    case EventClose:
        RequestQuit(window);
        return 0;
    case EventToggleScreen:
        // Flips the mode and posts a quit but leaves keepRunning set. The loop ends, the window is
        // destroyed, and AppMain creates a new one in the other mode.
        wantFullScreen = wantFullScreen != 1 ? 1 : 0;
        PlatformPostQuit();
        return 0;
    default:
        return 0;
    }
}

void InitAppWindow(AppWindow* window, int width, int height) {
    // Zeroing leaves fullScreen, active and lastTick at 0 until the caller changes them.
    std::memset(window, 0, sizeof *window);
    window->title = "Tolvarin";
    window->width = width;
    window->height = height;
    window->bitsPerPixel = 32;
}

int AppMain(const AppOptions* options) {
    AppWindow window;
    InitAppWindow(&window, 1024, 768);
    window.fullScreen = 1;

    // An explicit --windowed or --fullscreen skips the question. Otherwise a "No" answer picks a
    // window; a headless box also answers "No".
    if (options->screenMode >= 0) {
        window.fullScreen = options->screenMode;
    } else if (PlatformMessageBox("1024x768 Fullscreen?", "Tolvarin", BoxYesNo, BoxQuestion) == AnswerNo) {
        window.fullScreen = 0;
    }

    if (!RegisterAppClass()) {
        ShowError();
        return -1;
    }
    keepRunning = 1;
    wantFullScreen = window.fullScreen;
    // Each pass creates a window and context in wantFullScreen's mode, runs until a quit and
    // destroys them. A toggle's quit leaves keepRunning at 1 and goes round again; a close, a
    // failed creation or a failed initialisation ends the run.
    for (;;) {
        window.fullScreen = wantFullScreen;
        if (CreateAppWindow(&window) != 1) {
            ShowError();
            keepRunning = 0;
        } else {
            if (!InitGlState(&window))
                RequestQuit(&window);
            else
                RunMessageLoop(&window);
            DestroyAppWindow(&window);
        }
        if (!keepRunning) break;
    }
    return 0;
}
