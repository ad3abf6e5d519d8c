// Frame times of every scene at 1024 x 768, and the start-up figures, on this machine's OpenGL.
//
// The song is walked at 60 frames a second on the manual audio device, exactly as a capture does;
// every 20th frame is drawn and timed (drawing plus glFinish, so the rasteriser's work counts), the
// others are replayed without drawing. Figures are printed as "bench NAME VALUE UNIT".
//
// Naming rows on the command line (bench_scenes wall.0 credits) draws and reports only those, which
// keeps a profile of one scene free of the others; "seek" reports the live start 260 s in.
#include "app/capture.h"
#include "base/gl_state.h"
#include "base/platform.h"
#include "app/window.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <ctime>

using Clock = std::chrono::steady_clock;

static const Clock::time_point processStart = Clock::now();

static double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process (the drawing thread and llvmpipe's rasteriser threads) or of this thread.
static double CpuMs(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static const char* SceneName(SceneId scene) {
    static const char* const names[] = {"title",   "space", "tower",  "wheel",   "bubble",
                                        "terrain", "wall",  "walker", "closing", "credits"};
    return names[scene];
}

// A scene's figures carry the variant where the schedule draws it in more than one.
static std::string RowName(const ScheduleRow& row) {
    int variants = 0;
    int seen[8] = {};
    for (int order = 0; order < 256; order++) {
        const ScheduleRow& other = FindScheduleRow(order);
        if (other.scene == row.scene && other.variant >= 0 && other.variant < 8 && !seen[other.variant]) {
            seen[other.variant] = 1;
            variants++;
        }
    }
    char name[32];
    if (variants > 1) std::snprintf(name, sizeof name, "%s.%d", SceneName(row.scene), row.variant);
    else std::snprintf(name, sizeof name, "%s", SceneName(row.scene));
    return name;
}

static double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t at = (size_t)(fraction * (double)(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

int main(int argc, char** argv) {
    std::vector<std::string> only(argv + 1, argv + argc);
    PlatformUseOffscreen();
    int keys[256];
    AppInfo info;
    AppWindow window;
    InitAppWindow(&window, &info, keys, 1024, 768);
    if (!PlatformInit() || !PlatformLoadGl() || !CreateAppWindow(&window)) {
        std::fprintf(stderr, "bench_scenes: no offscreen OpenGL context: %s\n", PlatformError());
        return 1;
    }
    MusicSelectDevice(DeviceManual);
    InitGlState(&window);
    keepRunning = 1;

    // Start-up, in the program's order: the first loading screen, the texture set, the first scene.
    DrawLoadingScreen(0.0f);
    PlatformSwapBuffers();
    glFinish();
    double firstLoading = MsSince(processStart);
    GenerateTextures();
    firstFrameDone = 1;
    MusicPlay();
    DrawFrame();
    PlatformSwapBuffers();
    glFinish();
    double firstScene = MsSince(processStart);
    std::printf("bench startup.first_loading_ms %.1f ms\n", firstLoading);
    std::printf("bench startup.first_scene_ms %.1f ms\n", firstScene);

    // Wall-clock frame times, and the CPU time the frame took in all threads and in this one: on a
    // loaded machine the CPU figures show the work, the wall-clock ones what a person would see.
    std::map<std::string, std::vector<double>> times, cpuTimes, mainTimes;
    std::vector<std::string> order;
    long long position = 0;
    for (long long k = 1; keepRunning; k++) {
        CaptureAdvanceTo(&position, CaptureFramePosition(0, 60, k), nullptr);
        if (k % 20 != 0) {
            AdvanceTimeline(MusicOrder(), MusicTime());
            if (MusicTime() > 267000.0) break;
            continue;
        }
        std::string name = RowName(FindScheduleRow(MusicOrder()));
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) {
            AdvanceTimeline(MusicOrder(), MusicTime());
            if (MusicTime() > 267000.0) break;
            continue;
        }
        Clock::time_point start = Clock::now();
        double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        DrawFrame();
        double mainMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
        glFinish();
        double ms = MsSince(start);
        cpuTimes[name].push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        mainTimes[name].push_back(mainMs);
        PlatformSwapBuffers();
        if (times.find(name) == times.end()) order.push_back(name);
        times[name].push_back(ms);
    }
    for (const std::string& name : order) {
        const std::vector<double>& values = times[name];
        std::printf("bench scene.%s.median_ms %.2f ms\n", name.c_str(), Percentile(values, 0.5));
        std::printf("bench scene.%s.p95_ms %.2f ms\n", name.c_str(), Percentile(values, 0.95));
        std::printf("bench scene.%s.cpu_ms %.2f ms\n", name.c_str(), Percentile(cpuTimes[name], 0.5));
        std::printf("bench scene.%s.main_cpu_ms %.2f ms\n", name.c_str(), Percentile(mainTimes[name], 0.5));
    }
    MusicStop();

    // A live start 260 s in (--start 260): what the first frame adds to the textures. The replay of the
    // skipped frames with its one unshown frame, then the music's silent mixing up to the start.
    if (only.empty() || std::find(only.begin(), only.end(), "seek") != only.end()) {
        MusicInit();
        Clock::time_point start = Clock::now();
        PrepareLiveStart(260.0);
        ReplaySeek();
        glFinish();
        double replayMs = MsSince(start);
        start = Clock::now();
        MusicPlay();
        double musicMs = MsSince(start);
        std::printf("bench startup.seek_260_replay_ms %.1f ms\n", replayMs);
        std::printf("bench startup.seek_260_music_ms %.1f ms\n", musicMs);
        MusicStop();
        MusicStartAt(0);
    }
    DestroyAppWindow(&window);
    PlatformShutdown();
    return 0;
}
