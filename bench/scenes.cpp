// Frame times of every scene at 1024 x 768, and the start-up figures, on this machine's OpenGL.
//
// The song is walked twice at 60 frames a second on the manual audio device, exactly as a capture
// does; frames between the drawn ones are replayed without drawing.
// - As live: every 4th frame is drawn the way the program draws, one after the other with nothing in
//   between, each timed from the start of the frame to the end of its swap and glFinish (so the
//   rasteriser's work counts). These are the headline figures: what a viewer gets. They come from three
//   separated passes over the whole song, each drawing every 12th frame (pass p the frames 12n + 4p), so
//   that a row's figures are taken at three different times; this machine's speed drifts between runs
//   and within one, so each pass is printed, with the spread of the pass medians, and a row counts as
//   fast enough only on its worst pass.
// - Side by side: every 20th frame is drawn both the plain way and the fast way, in alternating order
//   so that both meet the same load, and on every fourth of them the two pictures are compared. Each
//   drawing starts only once everything before it is finished.
// Figures are printed as "bench NAME VALUE UNIT"; the plain ones carry "plain" in their names.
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
#include <functional>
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

// Which rows to draw: all, or those named on the command line.
struct RowChoice {
    std::vector<std::string> only;
    int Wants(const std::string& name) const {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    }
};

// Walks the song from its start at 60 frames a second until the end, calling draw(row name) on the
// frames k with k % step == offset of the chosen rows; every other frame is replayed without drawing.
static void WalkSong(const RowChoice& rows, int step, int offset,
                     const std::function<void(const std::string&)>& draw) {
    long long position = 0;
    for (long long k = 1; keepRunning; k++) {
        CaptureAdvanceTo(&position, CaptureFramePosition(0, 60, k), nullptr);
        std::string name = ScheduleRowName(FindScheduleRow(MusicOrder()));
        if (k % step == offset && rows.Wants(name)) {
            draw(name);
        } else {
            AdvanceTimeline(MusicOrder(), MusicTime());
            if (MusicTime() > musicEndMs) break;
        }
    }
}

// The song from its beginning again, with the values a start of the piece has.
static void RestartSong() {
    MusicStop();
    MusicInit();
    ReplaySeek();
    MusicPlay();
    keepRunning = 1;
}

static const int livePasses = 3;

struct LiveFigures {
    std::vector<double> times[livePasses];
    std::vector<double> cpuTimes, mainTimes; // of all passes
};

// Frames drawn the fast way one after another, as the live loop draws them: one pass over the song.
static void MeasureLive(const RowChoice& rows, int pass, std::map<std::string, LiveFigures>* figures,
                        std::vector<std::string>* order) {
    SetPlainDrawing(0);
    WalkSong(rows, 4 * livePasses, 4 * pass, [&](const std::string& name) {
        if (figures->find(name) == figures->end()) order->push_back(name);
        LiveFigures& f = (*figures)[name];
        Clock::time_point start = Clock::now();
        double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        DrawFrame();
        PlatformSwapBuffers();
        double mainMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
        glFinish();
        f.times[pass].push_back(MsSince(start));
        f.cpuTimes.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        f.mainTimes.push_back(mainMs);
    });
}

struct PairFigures {
    std::vector<double> times[2], cpuTimes[2]; // [0] fast, [1] plain
    std::vector<double> cpuRatios;             // fast / plain CPU time of each pair
    double worstMean = 0, worstOver4 = 0, repeatMean = 0, repeatOver4 = 0;
};

static unsigned pairTicks = 0; // the tick count both drawings of a pair see

// Every frame drawn twice at the same song position, the plain way and the fast way, in alternating
// order, so that both meet the same load from other processes. The two pictures are compared on every
// fourth pair: the mean absolute difference per channel, and the share of pixels where a channel
// differs by more than 4 levels, each at the scene's worst frame; and, for scale, the same figures for
// the plain drawing drawn once more against itself.
static void MeasurePairs(const RowChoice& rows, std::map<std::string, PairFigures>* figures) {
    std::vector<unsigned char> pictures[2];
    int drawn = 0;
    // The space craft's flames flicker on the tick count: every drawing of a pair sees the same tick,
    // or the comparison would measure the flicker.
    PlatformSetTickSource([] { return pairTicks; });
    WalkSong(rows, 20, 0, [&](const std::string& name) {
        PairFigures& f = (*figures)[name];
        pairTicks = PlatformSystemTicks();
        // Some scenes continue the generator where the last frame left it: both drawings start alike.
        // Coincident faces can come out differently after a different previous frame (Mesa's vertex
        // formats carry over), so for the pictures that are compared each drawing is first drawn once
        // untimed: then both follow a frame of their own kind.
        unsigned randState = RandState();
        int compare = drawn % 4 == 0;
        double cpu[2];
        for (int pass = 0; pass < 2; pass++) {
            int plain = (pass + drawn) % 2;
            SetPlainDrawing(plain);
            if (compare) {
                SetRandState(randState);
                DrawFrame();
            }
            SetRandState(randState);
            glFinish();
            Clock::time_point start = Clock::now();
            double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
            DrawFrame();
            glFinish();
            f.times[plain].push_back(MsSince(start));
            cpu[plain] = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
            f.cpuTimes[plain].push_back(cpu[plain]);
            if (compare) ReadPicture(&pictures[plain]);
            PlatformSwapBuffers();
        }
        f.cpuRatios.push_back(cpu[0] / cpu[1]);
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
    });
    PlatformSetTickSource(nullptr);
    SetPlainDrawing(0);
}

int main(int argc, char** argv) {
    RowChoice rows{std::vector<std::string>(argv + 1, argv + argc)};
    PlatformUseOffscreen();
    AppWindow window;
    InitAppWindow(&window, 1024, 768);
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
    std::map<std::string, LiveFigures> live;
    std::vector<std::string> order;
    for (int pass = 0; pass < livePasses; pass++) {
        if (pass > 0) RestartSong();
        MeasureLive(rows, pass, &live, &order);
    }
    std::map<std::string, PairFigures> pairs;
    RestartSong();
    MeasurePairs(rows, &pairs);
    int at60 = 0, at30 = 0, plainAt60 = 0, plainAt30 = 0;
    for (const std::string& name : order) {
        const LiveFigures& l = live[name];
        const PairFigures& p = pairs[name];
        const char* n = name.c_str();
        // The headline median and p95 are the worst pass's; the spread is that of the pass medians.
        double median = 0, p95 = 0, fastestMedian = 1e30;
        for (int pass = 0; pass < livePasses; pass++) {
            if (l.times[pass].empty()) continue; // a row no frame of this pass fell in
            double passMedian = Percentile(l.times[pass], 0.5), passP95 = Percentile(l.times[pass], 0.95);
            std::printf("bench scene.%s.pass%d_median_ms %.2f ms\n", n, pass + 1, passMedian);
            std::printf("bench scene.%s.pass%d_p95_ms %.2f ms\n", n, pass + 1, passP95);
            median = std::max(median, passMedian);
            p95 = std::max(p95, passP95);
            fastestMedian = std::min(fastestMedian, passMedian);
        }
        std::printf("bench scene.%s.median_ms %.2f ms\n", n, median);
        std::printf("bench scene.%s.p95_ms %.2f ms\n", n, p95);
        std::printf("bench scene.%s.spread_ms %.2f ms\n", n, median - fastestMedian);
        std::printf("bench scene.%s.cpu_ms %.2f ms\n", n, Percentile(l.cpuTimes, 0.5));
        std::printf("bench scene.%s.cpu_p95_ms %.2f ms\n", n, Percentile(l.cpuTimes, 0.95));
        std::printf("bench scene.%s.main_cpu_ms %.2f ms\n", n, Percentile(l.mainTimes, 0.5));
        at60 += median <= 16.7 && p95 <= 25;
        at30 += median <= 33 && p95 <= 45;
        if (p.cpuRatios.empty()) continue; // a row too short for a side-by-side frame
        double plainMedian = Percentile(p.times[1], 0.5), plainP95 = Percentile(p.times[1], 0.95);
        std::printf("bench scene.%s.paired_median_ms %.2f ms\n", n, Percentile(p.times[0], 0.5));
        std::printf("bench scene.%s.paired_p95_ms %.2f ms\n", n, Percentile(p.times[0], 0.95));
        std::printf("bench scene.%s.plain_median_ms %.2f ms\n", n, plainMedian);
        std::printf("bench scene.%s.plain_p95_ms %.2f ms\n", n, plainP95);
        std::printf("bench scene.%s.plain_cpu_ms %.2f ms\n", n, Percentile(p.cpuTimes[1], 0.5));
        std::printf("bench scene.%s.cpu_ratio %.3f x\n", n, Percentile(p.cpuRatios, 0.5));
        std::printf("bench scene.%s.diff_mean_levels %.3f levels\n", n, p.worstMean);
        std::printf("bench scene.%s.diff_over4_pct %.4f %%\n", n, 100 * p.worstOver4);
        std::printf("bench scene.%s.plain_repeat_diff_mean_levels %.3f levels\n", n, p.repeatMean);
        std::printf("bench scene.%s.plain_repeat_diff_over4_pct %.4f %%\n", n, 100 * p.repeatOver4);
        plainAt60 += plainMedian <= 16.7 && plainP95 <= 25;
        plainAt30 += plainMedian <= 33 && plainP95 <= 45;
    }
    // Rows at 60 frames a second (median at most 16.7 ms, 95th percentile at most 25 ms), and rows at 30
    // with a steady tail (median at most 33 ms, 95th percentile at most 45 ms), each on the row's worst
    // pass: its slowest pass median and its slowest pass 95th percentile. The plain counts come from the
    // side-by-side frames, which are drawn in one pass.
    std::printf("bench scenes.rows %zu count\n", order.size());
    std::printf("bench scenes.rows_at_60fps %d count\n", at60);
    std::printf("bench scenes.rows_at_30fps %d count\n", at30);
    std::printf("bench scenes.plain_rows_at_60fps %d count\n", plainAt60);
    std::printf("bench scenes.plain_rows_at_30fps %d count\n", plainAt30);
    MusicStop();

    // A live start 260 s in (--start 260): what the first frame adds to the textures. The replay of the
    // skipped frames with its one unshown frame, then the music's silent mixing up to the start.
    if (rows.Wants("seek")) {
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
