// Speed of the player: renders a 12-channel module with every channel playing through the same block
// mixing as the audio output, and reports it as a multiple of real time on one core.
#include "bench/busy_module.h"
#include "music/player.h"
#include "music/song_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

static std::vector<uint8_t> standInModule;

// The embedded song when the build has one, else the stand-in; busy forces the stand-in.
static Song* LoadBenchSong(const char** name, bool busy) {
    if (embeddedSongSize > 0 && !busy) {
        *name = "embedded song";
        SetMemoryFileBytes(nullptr, 0);
    } else {
        *name = "12-channel stand-in with every channel busy";
        standInModule = BusyModule();
        SetMemoryFileBytes(standInModule.data(), (int32_t)standInModule.size());
    }
    UseMemoryFileSource();
    return LoadSong(nullptr);
}

// CPU time of this thread: the machine may be shared, and the figure is for one core.
static double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

// Renders seconds of audio from the song's start; returns the CPU time it took in seconds.
static double RenderSeconds(Song* song, double seconds) {
    StartOfflineRender(song, 44100);
    int blockFrames = BlockFramesForRate(44100);
    std::vector<short> pcm((size_t)blockFrames * 2);
    int blocks = (int)(seconds * 44100 / blockFrames);
    double start = ThreadSeconds();
    for (int b = 0; b < blocks; b++) RenderBlock(song, pcm.data());
    double end = ThreadSeconds();
    benchmark::DoNotOptimize(pcm.data());
    return end - start;
}

static void BM_RenderBlock(benchmark::State& state) {
    const char* name;
    Song* song = LoadBenchSong(&name, false);
    StartOfflineRender(song, 44100);
    std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
    for (auto _ : state) RenderBlock(song, pcm.data());
    state.SetLabel(name);
    FreeSong(song);
}
BENCHMARK(BM_RenderBlock);

// Best of three renders of two minutes from the start, as a multiple of real time; 0 if it does not load.
static double RealTimeFactor(bool busy) {
    const char* name;
    Song* song = LoadBenchSong(&name, busy);
    if (!song) {
        fprintf(stderr, "bench_player: the %s does not load: %s\n", name, songLoadError);
        return 0.0;
    }
    const double audioSeconds = 120.0;
    int blockFrames = BlockFramesForRate(44100);
    double renderedSeconds = (int)(audioSeconds * 44100 / blockFrames) * blockFrames / 44100.0;
    double best = 1e30;
    for (int run = 0; run < 3; run++) best = std::min(best, RenderSeconds(song, audioSeconds));
    int playing = 0;
    for (const Voice& voice : voices) playing += voice.sample != nullptr;
    FreeSong(song);
    fprintf(stderr, "bench_player: %s, %d voices playing at the end\n", name, playing);
    return renderedSeconds / best;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double song = RealTimeFactor(false);
    double busy = RealTimeFactor(true);
    if (song <= 0.0 || busy <= 0.0) return 1;
    printf("bench player.realtime_x %.1f x\n", song);
    printf("bench player.busy_realtime_x %.1f x\n", busy);
    return 0;
}
