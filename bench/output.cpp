// Costs of the live audio output on the embedded song: the pre-fill that MusicPlay does before the first
// frame, how long MusicStop waits for the mixer thread, and the mixer thread's share of one core while
// it keeps the buffer filled (on the silent clock device, so no sound card is needed).
#include "music/music.h"
#include "music/player.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

static double WallMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

static double ProcessCpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

int main() {
    const int runs = 5;
    double bestPlay = 1e9, bestStop = 1e9;
    for (int i = 0; i < runs; i++) {
        MusicSelectDevice(DeviceClock);
        if (!MusicInit()) {
            std::fprintf(stderr, "bench_output: the song does not load: %s\n",
                         songLoadError ? songLoadError : "");
            return 1;
        }
        auto start = std::chrono::steady_clock::now();
        MusicPlay();
        bestPlay = std::min(bestPlay, WallMs(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        start = std::chrono::steady_clock::now();
        MusicStop();
        bestStop = std::min(bestStop, WallMs(start));
    }

    // The main thread sleeps meanwhile, so the process's CPU time is the mixer thread's.
    MusicInit();
    MusicPlay();
    const double seconds = 3.0;
    double cpu = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    cpu = ProcessCpuSeconds() - cpu;
    unsigned underruns = MusicUnderruns();
    MusicStop();

    std::printf("bench output.play.ms %.2f ms\n", bestPlay);
    std::printf("bench output.stop.ms %.2f ms\n", bestStop);
    std::printf("bench output.thread_cpu %.3f %%\n", 100.0 * cpu / seconds);
    std::printf("bench output.underruns %u blocks\n", underruns);
    return 0;
}
