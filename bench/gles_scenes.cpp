// What the browser's page thread does for a frame, measured natively: every row's middle (and the
// moments where a row shows more) drawn through our OpenGL 1.1 layer on OpenGL ES 3.0 at 1024 x 768,
// the same C++ the page runs as WebAssembly. For each moment, 12 frames a 60th of a second apart: the
// median CPU time of this thread from the start of the frame to its batch sent (the scene, the layer's
// transforming and batching, and Mesa's own work on the calls, not the rasterising, which is waited
// for after the clock stops), the draws and the vertices a frame sends; and the CPU time
// of the texture build through the layer. Figures are "bench NAME VALUE UNIT" lines. Naming moments on
// the command line (bench_gles_scenes title credits+5500) measures only those, for a profile of one.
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
#include <vector>

namespace {

const int frameCount = 12;

double ThreadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

unsigned FixedTicks() {
    return 123456;
}

// The moment's name as figures give it: the row's, with what follows it for a later moment.
std::string FigureName(const SceneMoment& moment) {
    std::string name = moment.name;
    size_t at = name.find('@');
    return at == std::string::npos ? name : name.substr(0, at);
}

void Measure(const SceneMoment& moment) {
    std::vector<double> times;
    int draws = GlesDrawCount();
    long long vertices = GlesVertexCount();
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
    std::string name = FigureName(moment);
    std::printf("bench gles_scenes.%s_cpu %.2f ms\n", name.c_str(), times[frameCount / 2]);
    std::printf("bench gles_scenes.%s_draws %d draws\n", name.c_str(),
                (GlesDrawCount() - draws) / frameCount);
    std::printf("bench gles_scenes.%s_vertices %lld vertices\n", name.c_str(),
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
    std::printf("bench gles_scenes.textures_cpu %.0f ms\n", ThreadMs() - start);
    for (const SceneMoment& moment : moments) {
        int wanted = argc == 1;
        for (int i = 1; i < argc; i++) wanted |= FigureName(moment) == argv[i];
        if (wanted) Measure(moment);
    }
    CloseEsContext();
    return 0;
}
