// What the browser's page thread does for a frame: every row's middle (and the moments where a row
// shows more) drawn through our OpenGL 1.1 layer at 1024 x 768, the same C++ the page runs as
// WebAssembly. For each moment, 12 frames a 60th of a second apart: the median time from the start of
// the frame to its batch sent, the draws and the vertices a frame sends; and the time of the texture
// build through the layer. Figures are "bench NAME VALUE UNIT" lines. Naming moments on the command line
// (bench_gles_scenes title credits+5500) measures only those, for a profile of one.
//
// Natively (gles_scenes figures) the layer runs on Mesa's OpenGL ES 3.0 and the time is this thread's
// CPU time: the scene, the layer's transforming and batching, and Mesa's own work on the calls, not the
// rasterising, which is waited for after the clock stops. The browser build (wasm_scenes figures, run
// in node by make bench-web) is the page's own WebAssembly on GL calls that do nothing, timed by the
// clock: its work alone, without the browser's or the rasteriser's.
#include "base/gl_state.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "gles/gles.h"
#include "gles/gles_enums.h"
#include "scenes/scenes.h"
#include "tests/gles/es_context.h"
#include "tests/gles_frames/moments.h"
#include "texgen/texgen.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

const int frameCount = 12;

#ifdef __EMSCRIPTEN__
const char* figures = "wasm_scenes";
// Node runs nothing but this thread, and WebAssembly has no CPU clock.
const clockid_t threadClock = CLOCK_MONOTONIC;
#else
const char* figures = "gles_scenes";
const clockid_t threadClock = CLOCK_THREAD_CPUTIME_ID;
#endif

double ThreadMs() {
    timespec t;
    clock_gettime(threadClock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

unsigned FixedTicks() {
    return 123456;
}

// The moment's name as figures give it: the row's, with what follows it for a later moment, and with
// the row's first order where rows of one scene share a name (the title's three).
std::string RowName(const SceneMoment& moment) {
    return moment.name.substr(0, moment.name.find('@'));
}

std::string FigureName(const SceneMoment& moment, const std::vector<SceneMoment>& moments) {
    std::string row = RowName(moment);
    if (row == moment.name) return row; // a later moment
    int sharing = 0;
    for (const SceneMoment& other : moments) sharing += RowName(other) == row;
    return sharing > 1 ? moment.name : row;
}

std::vector<double> DrawFrames(const SceneMoment& moment) {
    std::vector<double> times;
    SetRandState(1);
    sectionOrder = SectionFirstOrder(moment.order);
    sectionStartTime = moment.sectionStart;
    for (int frame = 0; frame < frameCount; frame++) {
        double start = ThreadMs();
        GlesClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GlesLoadIdentity();
        RunTimelineAt(moment.order, moment.time + frame * 1000.0 / 60);
        GlesFlushBatch();
        times.push_back(ThreadMs() - start);
        unsigned char pixel[4];
        GlesReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel); // waits for the rasteriser
    }
    std::sort(times.begin(), times.end());
    return times;
}

void Measure(const SceneMoment& moment, const std::string& name) {
    int draws = GlesDrawCount();
    long long vertices = GlesVertexCount();
    std::vector<double> times = DrawFrames(moment);
    std::printf("bench %s.%s_cpu %.2f ms\n", figures, name.c_str(), times[frameCount / 2]);
    std::printf("bench %s.%s_draws %d draws\n", figures, name.c_str(),
                (GlesDrawCount() - draws) / frameCount);
    std::printf("bench %s.%s_vertices %lld vertices\n", figures, name.c_str(),
                (GlesVertexCount() - vertices) / frameCount);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<SceneMoment> moments = SceneMoments();
    if (moments.empty()) {
        std::fprintf(stderr, "bench_gles_scenes: built without the song's order times\n");
        return 1;
    }
    if (!OpenEsContext(1024, 768)) {
        std::fprintf(stderr, "bench_gles_scenes: no OpenGL ES 3.0 context: %s\n", GlesError());
        return 1;
    }
    ApplyFixedGlState();
    ResizeViewport(1024, 768);
    PlatformSetTickSource(FixedTicks);
    double start = ThreadMs();
    GenerateTextures();
    GlesFlushBatch();
    std::printf("bench %s.textures_cpu %.0f ms\n", figures, ThreadMs() - start);
    std::vector<std::pair<SceneMoment, std::string>> wanted;
    for (const SceneMoment& moment : moments) {
        std::string name = FigureName(moment, moments);
        int named = argc == 1;
        for (int i = 1; i < argc; i++) named |= name == argv[i] || RowName(moment) == argv[i];
        if (named) wanted.push_back({moment, name});
    }
    // Every moment is drawn once before any is timed: a page runs for minutes, and by then V8 has
    // compiled the WebAssembly it runs most with its optimising compiler, as it has not yet in its
    // first frames; natively the caches and Mesa's shaders are warm as in a live run.
    for (const auto& [moment, name] : wanted) DrawFrames(moment);
    for (const auto& [moment, name] : wanted) Measure(moment, name);
    CloseEsContext();
    return 0;
}
