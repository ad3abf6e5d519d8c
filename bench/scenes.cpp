// Frame times of every scene at 1024 x 768, and the start-up figures, on this machine's OpenGL.
//
// The song is walked at 60 frames a second on the manual audio device, exactly as a capture does;
// every 20th frame is drawn and timed (drawing plus glFinish, so the rasteriser's work counts), the
// others are replayed without drawing. Each timed frame is drawn both the fast way the program uses
// and the plain way, and the two pictures are compared. Figures are printed as "bench NAME VALUE UNIT";
// the plain ones carry "plain" in their names.
//
// Naming rows on the command line (bench_scenes wall.0 credits) draws and reports only those, which
// keeps a profile of one scene free of the others; "seek" reports the live start 260 s in.
#include "app/capture.h"
#include "base/gl_state.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "app/window.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "tests/support/picture_diff.h"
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
    if (variants > 1)
        std::snprintf(name, sizeof name, "%s.%d", SceneName(row.scene), row.variant);
    else
        std::snprintf(name, sizeof name, "%s", SceneName(row.scene));
    return name;
}

static double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t at = (size_t)(fraction * (double)(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The picture band, as RGB bytes.
static void ReadPicture(std::vector<unsigned char>* pixels) {
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    pixels->resize((size_t)view[2] * view[3] * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(view[0], view[1], view[2], view[3], GL_RGB, GL_UNSIGNED_BYTE, pixels->data());
}

int main(int argc, char** argv) {
    std::vector<std::string> only(argv + 1, argv + argc);
    PlatformUseOffscreen();
    int keys[256];
    AppWindow window;
    InitAppWindow(&window, keys, 1024, 768);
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

    // Every timed frame is drawn twice at the same song position, the plain way and the fast way, in
    // alternating order, so that both meet the same load from other processes. Wall-clock frame times,
    // and the CPU time the frame took in all threads and in this one: on a loaded machine the CPU
    // figures show the work, the wall-clock ones what a person would see. The two pictures are
    // compared on every fourth timed frame: the mean absolute difference per channel, and the share of
    // pixels where a channel differs by more than 4 levels, each at the scene's worst frame; and, for
    // scale, the same figures for the plain drawing drawn once more against itself.
    struct Figures {
        std::vector<double> times[2], cpuTimes[2], mainTimes[2];
        double worstMean = 0, worstOver4 = 0, repeatMean = 0, repeatOver4 = 0;
    };
    std::map<std::string, Figures> figures;
    std::vector<std::string> order;
    std::vector<unsigned char> pictures[2];
    long long position = 0;
    int drawn = 0;
    for (long long k = 1; keepRunning; k++) {
        CaptureAdvanceTo(&position, CaptureFramePosition(0, 60, k), nullptr);
        if (k % 20 != 0) {
            AdvanceTimeline(MusicOrder(), MusicTime());
            if (MusicTime() > musicEndMs) break;
            continue;
        }
        std::string name = RowName(FindScheduleRow(MusicOrder()));
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) {
            AdvanceTimeline(MusicOrder(), MusicTime());
            if (MusicTime() > musicEndMs) break;
            continue;
        }
        if (figures.find(name) == figures.end()) order.push_back(name);
        Figures& f = figures[name];
        // Some scenes continue the generator where the last frame left it: both drawings start alike.
        // Coincident faces can come out differently after a different previous frame (Mesa's vertex
        // formats carry over), so every fourth frame, whose pictures are compared, each drawing is
        // first drawn once untimed: then both follow a frame of their own kind.
        unsigned randState = RandState();
        int compare = drawn % 4 == 0;
        for (int pass = 0; pass < 2; pass++) {
            int plain = (pass + drawn) % 2;
            SetPlainDrawing(plain);
            if (compare) {
                SetRandState(randState);
                DrawFrame();
            }
            SetRandState(randState);
            Clock::time_point start = Clock::now();
            double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
            DrawFrame();
            double mainMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
            glFinish();
            f.times[plain].push_back(MsSince(start));
            f.cpuTimes[plain].push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
            f.mainTimes[plain].push_back(mainMs);
            if (compare) ReadPicture(&pictures[plain]);
            PlatformSwapBuffers();
        }
        if (compare) {
            PictureDifference difference = ComparePictures(pictures[1], pictures[0], 3);
            f.worstMean = std::max(f.worstMean, difference.meanLevels);
            f.worstOver4 = std::max(f.worstOver4, difference.over4Share);
            // The plain drawing against itself, once more: how far it strays on its own.
            SetPlainDrawing(1);
            SetRandState(randState);
            DrawFrame();
            ReadPicture(&pictures[0]);
            PlatformSwapBuffers();
            difference = ComparePictures(pictures[1], pictures[0], 3);
            f.repeatMean = std::max(f.repeatMean, difference.meanLevels);
            f.repeatOver4 = std::max(f.repeatOver4, difference.over4Share);
        }
        drawn++;
    }
    SetPlainDrawing(0);
    for (const std::string& name : order) {
        const Figures& f = figures[name];
        const char* n = name.c_str();
        std::printf("bench scene.%s.median_ms %.2f ms\n", n, Percentile(f.times[0], 0.5));
        std::printf("bench scene.%s.p95_ms %.2f ms\n", n, Percentile(f.times[0], 0.95));
        std::printf("bench scene.%s.cpu_ms %.2f ms\n", n, Percentile(f.cpuTimes[0], 0.5));
        std::printf("bench scene.%s.main_cpu_ms %.2f ms\n", n, Percentile(f.mainTimes[0], 0.5));
        std::printf("bench scene.%s.plain_median_ms %.2f ms\n", n, Percentile(f.times[1], 0.5));
        std::printf("bench scene.%s.plain_p95_ms %.2f ms\n", n, Percentile(f.times[1], 0.95));
        std::printf("bench scene.%s.plain_cpu_ms %.2f ms\n", n, Percentile(f.cpuTimes[1], 0.5));
        std::printf("bench scene.%s.cpu_ratio %.3f x\n", n,
                    Percentile(f.cpuTimes[0], 0.5) / Percentile(f.cpuTimes[1], 0.5));
        std::printf("bench scene.%s.diff_mean_levels %.3f levels\n", n, f.worstMean);
        std::printf("bench scene.%s.diff_over4_pct %.4f %%\n", n, 100 * f.worstOver4);
        std::printf("bench scene.%s.plain_repeat_diff_mean_levels %.3f levels\n", n, f.repeatMean);
        std::printf("bench scene.%s.plain_repeat_diff_over4_pct %.4f %%\n", n, 100 * f.repeatOver4);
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
