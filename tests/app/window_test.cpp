#include "base/gl_state.h"
#include "base/platform.h"
#include "app/window.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "tests/app/run_program.h"
#include "tests/support/gl_test.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

namespace {

struct ViewportCase {
    int width, height;
    GLint x, y, w, h;
};

TEST(ResizeViewport, KeepsTheBandAndTheWholeAreaAspect) {
    ASSERT_TRUE(OpenTestGlContext(64, 64));
    const ViewportCase cases[] = {
        {1024, 768, 0, 85, 1024, 614},
        {800, 600, 0, 66, 800, 480},
        {1920, 1080, 0, 120, 1920, 864},
        {100, 1, 0, 0, 100, 0},
    };
    for (const ViewportCase& c : cases) {
        ResizeViewport(c.width, c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], c.x);
        EXPECT_EQ(viewport[1], c.y) << c.width << "x" << c.height;
        EXPECT_EQ(viewport[2], c.w);
        EXPECT_EQ(viewport[3], c.h);
        GLfloat projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // For gluPerspective, m[5] / m[0] is the aspect: that of the whole client area.
        EXPECT_NEAR(projection[5] / projection[0], (double)c.width / c.height, 1e-3);
    }
    CloseTestGlContext();
}

TEST(ResizeViewport, ZeroHeightStaysFinite) {
    ASSERT_TRUE(OpenTestGlContext(64, 64));
    ResizeViewport(640, 0);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (float value : projection) EXPECT_TRUE(std::isfinite(value));
    CloseTestGlContext();
}

// The threads of this process, as the kernel lists them.
int ThreadCount() {
    std::filesystem::directory_iterator tasks("/proc/self/task");
    return (int)std::distance(begin(tasks), end(tasks));
}

// Closing the context and shutting down end every thread the GL driver started (llvmpipe's
// rasterisers, its shader cache queue), so that none is still being torn down at exit while the leak
// checker stops the process. The GL library stays loaded, and its threads with it, unless the platform
// layer gives its reference back.
TEST(Platform, ShutdownEndsTheGlDriversThreads) {
    int before = ThreadCount();
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(OpenTestGlContext(64, 48));
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        CloseTestGlContext();
    }
    // A joined thread leaves the kernel's list a moment after its join returns.
    for (int wait = 0; wait < 500 && ThreadCount() > before; wait++) PlatformDelay(10);
    EXPECT_EQ(ThreadCount(), before);
}

TEST(WindowProc, MinimiseResizeAndToggle) {
    ASSERT_TRUE(OpenTestGlContext(64, 64));
    AppWindow window = {};
    window.active = 1;

    PlatformEvent minimised = {EventMinimize, 0, 0};
    WindowProc(&window, &minimised);
    EXPECT_EQ(window.active, 0);
    PlatformEvent restored = {EventResize, 800, 600};
    WindowProc(&window, &restored);
    EXPECT_EQ(window.active, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 66);
    EXPECT_EQ(viewport[3], 480);

    // The toggle flips the wanted mode and ends the loop without clearing keepRunning.
    keepRunning = 1;
    wantFullScreen = 0;
    PlatformEvent toggle = {EventToggleScreen, 0, 0};
    WindowProc(&window, &toggle);
    EXPECT_EQ(wantFullScreen, 1);
    EXPECT_EQ(keepRunning, 1);
    PlatformEvent taken;
    ASSERT_TRUE(PlatformNextEvent(&taken));
    EXPECT_EQ(taken.type, EventQuit);
    WindowProc(&window, &toggle);
    EXPECT_EQ(wantFullScreen, 0);
    while (PlatformNextEvent(&taken)) {
    }
    CloseTestGlContext();
}

// Drives the real loop headless. Every paint reads the tick count once, so a counting tick source
// sees each frame and can inject the events a person would cause at chosen frames.
struct Script {
    std::atomic<int> frame{0};
    int escapeAt = -1, closeAt = -1, toggleAt = -1, minimiseAt = -1;
    int framesAfterToggle = 0;
};
Script script;

void PushKey(SDL_Keycode key, Uint16 mod) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

void PushWindowEvent(Uint8 which) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    SDL_PushEvent(&event);
}

unsigned ScriptedTicks() {
    int frame = ++script.frame;
    if (script.toggleAt >= 0 && frame > script.toggleAt) script.framesAfterToggle++;
    if (frame == script.escapeAt) PushKey(SDLK_ESCAPE, 0);
    if (frame == script.toggleAt) PushKey(SDLK_RETURN, KMOD_LALT);
    if (frame == script.minimiseAt) PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    if (frame == script.closeAt) {
        SDL_Event event = {};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
    return (unsigned)frame * 16;
}

int RunScripted(const Script& s) {
    script.frame = 0;
    script.escapeAt = s.escapeAt;
    script.closeAt = s.closeAt;
    script.toggleAt = s.toggleAt;
    script.minimiseAt = s.minimiseAt;
    script.framesAfterToggle = 0;
    firstFrameDone = 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    EXPECT_TRUE(PlatformInit());
    PlatformSetTickSource(ScriptedTicks);
    AppOptions options = {0, nullptr, 0.0, nullptr, nullptr, nullptr, 0.0, -1.0, 60, 1024, 768};
    int code = AppMain(&options);
    MusicStop(); // a close leaves the music playing, as in the program until it exits
    PlatformSetTickSource(nullptr);
    PlatformShutdown();
    return code;
}

TEST(FrameLoop, EscapeEndsTheRunAfterThatFramesPaint) {
    Script s;
    s.escapeAt = 5;
    EXPECT_EQ(RunScripted(s), 0);
    // Pressed just before frame 5's Escape test: that frame still paints, and it is the last.
    EXPECT_EQ(script.frame, 5);
    EXPECT_EQ(keepRunning, 0);
    EXPECT_EQ(firstFrameDone, 1);
}

TEST(FrameLoop, CloseEndsTheRun) {
    Script s;
    s.closeAt = 3;
    EXPECT_EQ(RunScripted(s), 0);
    EXPECT_EQ(script.frame, 3);
    EXPECT_EQ(keepRunning, 0);
}

TEST(FrameLoop, ToggleRecreatesTheWindowAndGoesOn) {
    Script s;
    s.toggleAt = 3;
    s.closeAt = 8;
    EXPECT_EQ(RunScripted(s), 0);
    EXPECT_EQ(script.frame, 8);
    EXPECT_EQ(script.framesAfterToggle, 5);
    EXPECT_EQ(wantFullScreen, 1);
    EXPECT_EQ(rebuildTextures, 0); // the new context got its textures back on its first frame
}

TEST(FrameLoop, MinimisedWindowPaintsNothingUntilRestored) {
    Script s;
    s.minimiseAt = 2;
    std::atomic<int> framesWhenRestored{-1};
    std::thread restorer([&] {
        while (script.frame < 2) SDL_Delay(10);
        SDL_Delay(300);
        framesWhenRestored = script.frame.load();
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        for (int wait = 0; wait < 500 && script.frame == 2; wait++) SDL_Delay(10);
        SDL_Event event = {};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    });
    EXPECT_EQ(RunScripted(s), 0);
    restorer.join();
    EXPECT_EQ(framesWhenRestored.load(), 2); // no paint while minimised
    EXPECT_GT(script.frame, 2);              // painting resumed after the restore
}

TEST(CommandLine, ExitCodes) {
    EXPECT_EQ(RunTolvarin("--help"), 0);
    EXPECT_EQ(RunTolvarin("--bogus"), 2);
    EXPECT_EQ(RunTolvarin("--dump-textures"), 2);
    // No display server and no driver that works without one: one line and exit 1.
    EXPECT_EQ(RunTolvarin("--windowed", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11"), 1);
}

// Scripts read the schedule from the program: every row in turn, in the form the usage documents, with
// no display needed.
TEST(CommandLine, ListScenesPrintsTheScheduleARowALine) {
    FILE* pipe = popen("env -u DISPLAY -u WAYLAND_DISPLAY " TLV_BUILD_DIR "/tolvarin --list-scenes", "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    int rows = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        char name[64], last[16], mark[16];
        int first = -1;
        ASSERT_EQ(std::sscanf(line, "%63s %d %15s %15s", name, &first, last, mark), 4) << line;
        ASSERT_LT(rows, ScheduleRowCount()) << line;
        const ScheduleRow& row = ScheduleRowAt(rows++);
        EXPECT_EQ(name, ScheduleRowName(row));
        EXPECT_EQ(first, row.firstOrder) << name;
        EXPECT_EQ(last, row.lastOrder == INT_MAX ? std::string("end") : std::to_string(row.lastOrder))
            << name;
        EXPECT_STREQ(mark, row.startsSection ? "section" : "-") << name;
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(rows, ScheduleRowCount());
}

} // namespace
