// Immediate-mode quads through the system's OpenGL and through our OpenGL 1.1 layer on OpenGL ES 3.0,
// at 1024 x 768: ms per frame of 2,000, 10,000 and 50,000 quads, each in a begin/end of its own with a
// colour of its own, as the scenes draw them. Mean of 5 frames after one unmeasured, each ended by
// glFinish so the rasteriser's work counts.
#include "base/platform.h"
#include "gles/gles.h"
#include "tests/gles/es_context.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>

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

double MsPerFrame(const QuadCalls& gl, int quads) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    for (int frame = 0; frame < 6; frame++) {
        if (frame == 1) start = Clock::now();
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
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 5;
}

} // namespace

int main() {
    const int counts[] = {2000, 10000, 50000};
    if (!PlatformOpenOffscreenGl(1024, 768)) {
        std::fprintf(stderr, "bench_gles: no OpenGL context: %s\n", PlatformError());
        return 1;
    }
    for (int quads : counts)
        std::printf("bench gles.system_%d_quads %.2f ms\n", quads, MsPerFrame(systemCalls, quads));
    PlatformDestroyWindow();
    if (!OpenEsContext(1024, 768)) {
        std::fprintf(stderr, "bench_gles: no OpenGL ES 3.0 context: %s\n", GlesError());
        return 1;
    }
    for (int quads : counts)
        std::printf("bench gles.layer_%d_quads %.2f ms\n", quads, MsPerFrame(layerCalls, quads));
    CloseEsContext();
    return 0;
}
