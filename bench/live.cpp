// The live program's loop with the music on an SDL audio device, to count underruns while the
// renderer keeps both cores busy: frames are drawn back to back as in the live run (no swap
// interval), on a hidden offscreen window.
//
//   bench_live                      40 s from the wall scene, the heaviest stretch of the piece
//   bench_live --start S --seconds N
//   bench_live --full               the whole piece from the start
//
// With no SDL_AUDIODRIVER set, SDL's dummy audio driver is used: it pulls blocks from the mixer at the
// output rate on its own thread, as a sound card would, without one.
#include "app/capture.h"
#include "base/platform.h"
#include "app/window.h"
#include "music/music.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    double startSeconds = 153.0;
    double seconds = 40.0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--full")) {
            startSeconds = 0;
            seconds = 1e9;
        } else if (!std::strcmp(argv[i], "--start") && i + 1 < argc) {
            startSeconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_live [--full | --start S --seconds N]\n");
            return 2;
        }
    }
    PlatformUseOffscreen();
    if (!PlatformInit()) {
        std::fprintf(stderr, "bench_live: %s\n", PlatformError());
        return 1;
    }
    if (startSeconds > 0) PrepareLiveStart(startSeconds);
    AppWindow window;
    InitAppWindow(&window, 1024, 768);
    if (!RegisterAppClass() || !CreateAppWindow(&window)) {
        std::fprintf(stderr, "bench_live: no offscreen OpenGL context: %s\n", PlatformError());
        return 1;
    }
    keepRunning = 1;
    InitGlState(&window);

    // The first paint builds the textures and starts the music; the run is timed from there.
    PaintFrame(&window);
    if (std::strcmp(MusicDeviceName(), "sdl") != 0) {
        std::fprintf(stderr, "bench_live: the music plays on \"%s\", not on an SDL device\n",
                     MusicDeviceName());
        return 1;
    }
    double startMs = MusicTime();
    double endMs = startMs + seconds * 1000.0;
    std::vector<double> frames;
    Clock::time_point last = Clock::now();
    PlatformEvent event;
    double playedMs = startMs;
    while (keepRunning && MusicTime() < endMs) {
        playedMs = MusicTime(); // the frame that passes the song's end stops the music
        while (PlatformNextEvent(&event)) {
            if (event.type != EventQuit) WindowProc(&window, &event);
        }
        if (!keepRunning) break;
        PaintFrame(&window);
        Clock::time_point now = Clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    unsigned underruns = MusicUnderruns();
    MusicStop();
    DestroyAppWindow(&window);
    PlatformShutdown();

    std::sort(frames.begin(), frames.end());
    double median = frames.empty() ? 0 : frames[frames.size() / 2];
    std::printf("bench audio.underruns %u count\n", underruns);
    std::printf("bench live.frames %zu count\n", frames.size());
    std::printf("bench live.frame_median_ms %.1f ms\n", median);
    std::printf("bench live.song_ms %.0f..%.0f ms\n", startMs, playedMs);
    return 0;
}
