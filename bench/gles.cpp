// Immediate-mode quads through the system's OpenGL and through our OpenGL 1.1 layer on OpenGL ES 3.0,
// at 1024 x 768: ms per frame of 2,000, 10,000 and 50,000 quads, each in a begin/end of its own with a
// colour of its own, as the scenes draw them. Mean of 5 frames after one unmeasured, each ended by
// glFinish so the rasteriser's work counts; wall time, and the CPU time of the whole process (the
// drawing thread and llvmpipe's threads), which other work on the machine disturbs less.
#include "base/platform.h"
#include "gles/gles.h"
#include "tests/gles/es_context.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

struct QuadCalls {
    void (*begin)(GLenum);
    void (*end)();
    void (*colour)(GLfloat, GLfloat, GLfloat);
    void (*vertex)(GLfloat, GLfloat, GLfloat);
    void (*clear)(GLbitfield);
    void (*finish)();
};

void LayerFinish() {
    GlesFlushBatch();
    glFinish();
}

const QuadCalls systemCalls = {glBegin, glEnd, glColor3f, glVertex3f, glClear, glFinish};
const QuadCalls layerCalls = {GlesBegin, GlesEnd, GlesColor3f, GlesVertex3f, GlesClear, LayerFinish};

// One frame of quads spread over the picture, ended by glFinish.
void DrawFrame(const QuadCalls& gl, int quads) {
    gl.clear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < quads; i++) {
        float x = -1 + (float)(i % 97) / 48.5f, y = -1 + (float)(i / 97 % 73) / 36.5f;
        gl.colour((float)(i % 7) / 6, (float)(i % 5) / 4, 0.5f);
        gl.begin(0x0007); // GL_QUADS
        gl.vertex(x, y, 0);
        gl.vertex(x + 0.03f, y, 0);
        gl.vertex(x + 0.03f, y + 0.04f, 0);
        gl.vertex(x, y + 0.04f, 0);
        gl.end();
    }
    gl.finish();
}

double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Report(const char* kind, const QuadCalls& gl) {
    using Clock = std::chrono::steady_clock;
    for (int quads : {2000, 10000, 50000}) {
        DrawFrame(gl, quads);
        Clock::time_point start = Clock::now();
        double cpuStart = CpuMs();
        for (int frame = 0; frame < 5; frame++) DrawFrame(gl, quads);
        double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 5;
        std::printf("bench gles.%s_%d_quads %.2f ms\n", kind, quads, wall);
        std::printf("bench gles.%s_%d_quads_cpu %.2f ms\n", kind, quads, (CpuMs() - cpuStart) / 5);
    }
}

} // namespace

int main() {
    if (!PlatformOpenOffscreenGl(1024, 768)) {
        std::fprintf(stderr, "bench_gles: no OpenGL context: %s\n", PlatformError());
        return 1;
    }
    Report("system", systemCalls);
    PlatformDestroyWindow();
    if (!OpenEsContext(1024, 768)) {
        std::fprintf(stderr, "bench_gles: no OpenGL ES 3.0 context: %s\n", GlesError());
        return 1;
    }
    Report("layer", layerCalls);
    CloseEsContext();
    return 0;
}
