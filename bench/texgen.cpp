// Times the whole texture set, loading screen included, in a hidden offscreen GL context.
#include "base/gl_state.h"
#include "base/platform.h"
#include "texgen/texgen.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static int OpenContext() {
    if (!PlatformOpenOffscreenGl(1024, 768)) return 0;
    ApplyFixedGlState();
    ResizeViewport(1024, 768);
    return 1;
}

// CPU time of this thread alone: the synthesis without the GL driver's helper threads, steadier
// than the wall clock when the machine is busy.
static double ThreadCpuMs() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

static double bestMs = 1e30, bestCpuMs = 1e30;

// One first frame's worth of work: a fresh table and progress counter each time.
static void GenerateOnce() {
    loadProgress = 0;
    double cpu = ThreadCpuMs();
    auto start = std::chrono::steady_clock::now();
    GenerateTextures();
    glFinish();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu = ThreadCpuMs() - cpu;
    glDeleteTextures(11, textureTable);
    if (ms < bestMs) bestMs = ms;
    if (cpu < bestCpuMs) bestCpuMs = cpu;
}

static void BM_GenerateTextures(benchmark::State& state) {
    for (auto _ : state) GenerateOnce();
}
BENCHMARK(BM_GenerateTextures)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (!OpenContext()) {
        fprintf(stderr, "bench_texgen: no OpenGL context: %s\n", PlatformError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The best of the runs: the least disturbed by the other work on the machine.
    printf("bench texgen.ms %.1f ms\n", bestMs);
    printf("bench texgen.thread_cpu_ms %.1f ms\n", bestCpuMs);
    PlatformDestroyWindow();
    PlatformShutdown();
    return 0;
}
