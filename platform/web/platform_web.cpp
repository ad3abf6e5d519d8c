// The browser backend of the platform layer: SDL2 on the page's canvas, an OpenGL ES 3.0 (WebGL2)
// context under our OpenGL 1.1 layer, and the page itself for what a desktop shows in boxes. The
// program's loops stay as they are: presenting a frame yields to the browser until the program may
// draw the next one (the build unwinds and resumes the stack around that wait), so the loading screen
// and every frame reach the screen and the page stays responsive.
#include "platform/sdl/platform_sdl.h"

#include "gles/gles.h"

#include <GLES3/gl3.h>
#include <emscripten.h>

#include <cstdio>

static SDL_GLContext glContext = nullptr;

// The frame is drawn into a buffer of our own with the depth bits the program asks for (a page's
// canvas gets whatever depth the browser picks, 24 bits as a rule, and surfaces that nearly coincide
// would then meet differently than on the desktop), and copied to the canvas when presented.
static GLuint frameBuffer, colourBuffer, depthBuffer;
static int frameWidth, frameHeight;

static int CreateFrameBuffer(int width, int height, int depthBits) {
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, depthBits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                          width, height);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    frameWidth = width;
    frameHeight = height;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

static void DeleteFrameBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteRenderbuffers(1, &colourBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    frameBuffer = colourBuffer = depthBuffer = 0;
}

// The drawn frame onto the canvas; a scissor box the frame left on must not cut the copy.
static void ShowFrameBuffer() {
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, frameWidth, frameHeight, 0, 0, frameWidth, frameHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// The page's box (web/page.js) answers the question; a gesture on it also lets the browser start the
// sound. 1 for the first button, 0 for the second. (The JavaScript is kept out of clang-format's
// hands, which would split its "=>".)
// clang-format off
EM_ASYNC_JS(int, PageAsk, (const char* text, const char* caption, int yesNo), {
    return await tolvarinPage.ask(UTF8ToString(text), UTF8ToString(caption), yesNo);
});

// Resolves when the program may draw its next frame: at the browser's next animation frame, or, while
// the loading bar shows, once the browser has had its turn (web/page.js). The page may first look at
// the frame (the browser test does).
EM_ASYNC_JS(void, PageNextFrame, (), {
    await tolvarinPage.nextFrame();
});

// 1 once the page fills the screen; the browser refuses unless a click or key came just before.
EM_ASYNC_JS(int, PageEnterFullScreen, (), {
    return await tolvarinPage.enterFullScreen() ? 1 : 0;
});

EM_JS(void, PageLeaveFullScreen, (), {
    tolvarinPage.leaveFullScreen();
});
// clang-format on

// Defined in web/sound.js: it only brings in the page functions SDL's sound code calls.
extern "C" void PageSoundSupport();

int PlatformInit() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    // We wait for the animation frame ourselves; SDL's own yield would run the loop unpaced.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    // SDL listens on the canvas only: the Escape that answers the page's box must not end the piece.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SdlSetError("no WebGL canvas");
        return 0;
    }
    SDL_AddEventWatch(SdlWatchEvents, nullptr);
    PageSoundSupport();
    return 1;
}

// The canvas is the only place to draw; an offscreen run (a capture in the page) draws there too.
void PlatformUseOffscreen() {}

BoxAnswer PlatformMessageBox(const char* text, const char* caption, BoxButtons buttons, BoxIcon) {
    int yesNo = buttons == BoxYesNo;
    int first = PageAsk(text, caption, yesNo);
    if (!yesNo) return AnswerOk;
    return first ? AnswerYes : AnswerNo;
}

// Full screen in a browser is the page's, asked for right after the start screen's answer or the
// Alt+Enter; the canvas keeps its 1024 x 768 pixels, scaled to the screen.
int PlatformSetDisplayMode(int, int, int) {
    return PageEnterFullScreen();
}

void PlatformRestoreDisplayMode() {
    PageLeaveFullScreen();
}

void PlatformShowCursor(int show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int PlatformCreateWindow(const char* title, int width, int height, int) {
    sdlWindow = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (sdlWindow == nullptr) {
        SdlSetError("cannot size the canvas");
        return 0;
    }
    return 1;
}

int PlatformCreateGlContext(int colorBits, int depthBits) {
    SdlAskForBuffers(colorBits, depthBits);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    glContext = SDL_GL_CreateContext(sdlWindow);
    if (glContext == nullptr) {
        SdlSetError("cannot create a WebGL2 context");
        return 0;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
    if (SDL_GL_MakeCurrent(sdlWindow, glContext) != 0)
        SdlSetError("cannot make the WebGL2 context current");
    else if (!CreateFrameBuffer(width, height, depthBits))
        SdlSetError("cannot make the frame buffer");
    else if (!GlesInit())
        SdlSetError(GlesError());
    else
        return 1;
    DeleteFrameBuffer();
    SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
    return 0;
}

void SdlKeepLibrariesMapped() {}

void PlatformShowWindow() {}

void PlatformDestroyWindow() {
    if (glContext != nullptr) {
        GlesShutdown();
        DeleteFrameBuffer();
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
    }
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
}

void PlatformSwapBuffers() {
    if (sdlWindow != nullptr) {
        GlesFlushBatch();
        ShowFrameBuffer();
        SDL_GL_SwapWindow(sdlWindow);
    }
    PageNextFrame();
    SDL_PumpEvents();
}

// Nothing on a page is ever minimised; a wait is one animation frame.
void PlatformWaitEvent() {
    if (SdlHasPostedEvent()) return;
    PageNextFrame();
}

// No program can be started from a page: an export, which needs ffmpeg, says so and stops.
int PlatformFindProgram(const char*) {
    return 0;
}

int PlatformStartProcess(PlatformProcess* process, const char* const*) {
    *process = PlatformProcess{-1, -1};
    return 0;
}

int PlatformWriteProcess(PlatformProcess*, const void*, size_t) {
    return 0;
}

void PlatformStopProcess(PlatformProcess*) {}

int PlatformFinishProcess(PlatformProcess*) {
    return 0;
}

int PlatformEndMain(int code) {
    emscripten_force_exit(code);
    return code;
}
