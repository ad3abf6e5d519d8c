// The message loop and the frame driver: one frame per turn of the loop while the window is visible.
#include "app/window.h"

#include "app/capture.h"
#include "base/platform.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

#include <GL/gl.h>

unsigned char firstFrameDone = 0;
unsigned char rebuildTextures = 0;

void RunMessageLoop(AppWindow* window) {
    PlatformEvent event;
    for (;;) {
        if (PlatformNextEvent(&event)) {
            if (event.type == EventQuit) return;
            WindowProc(window, &event);
            continue;
        }
        // An empty queue means a paint: one frame per turn. Minimised, nothing is painted and the loop
        // sleeps until something arrives.
        if (window->active == 0)
            PlatformWaitEvent();
        else
            PaintFrame(window);
    }
}

void PaintFrame(AppWindow* window) {
    unsigned tick = PlatformTicks();
    if (PlatformEscapeDown()) {
        MusicStop();
        RequestQuit(mainWindow);
    }
    window->lastTick = tick;
    // The frame that saw Escape is still drawn and shown; the quit comes before the next paint.
    DrawFrame();
    PlatformSwapBuffers();
}

void StartPiece() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GenerateTextures();
    ReplaySeek();
    firstFrameDone = 1;
    MusicPlay();
}

void DrawFrame() {
    if (firstFrameDone == 0) {
        StartPiece();
    } else if (rebuildTextures) {
        // The screen-mode toggle re-created the context; the music plays on meanwhile.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GenerateTextures();
        rebuildTextures = 0;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    RunTimeline();
    if (MusicTime() > musicEndMs) {
        MusicStop();
        RequestQuit(mainWindow);
    }
    glFlush();
}
