// Draws each primitive at the sizes the scenes use, in a hidden 1024 x 768 offscreen context with the
// program's GL state, and reports microseconds per call (submission and rasterisation, up to
// glFinish) and vertices per second. Wall time is the best of the runs; the process CPU time (this
// thread and llvmpipe's rasteriser threads) is reported too, as it stays meaningful on a loaded machine.
#include "base/gl_state.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <time.h>
#include <vector>

// Vertex counting: the bench defines the two vertex entry points the primitives use and forwards
// them, counting only during a counting pass.
static int counting;
static long countedVertices;

extern "C" void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    static auto real = reinterpret_cast<void (*)(GLfloat, GLfloat, GLfloat)>(dlsym(RTLD_NEXT, "glVertex3f"));
    if (counting) countedVertices++;
    real(x, y, z);
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(RTLD_NEXT, "glDrawArrays"));
    if (counting) countedVertices += count;
    real(mode, first, count);
}

static int OpenContext() {
    if (!PlatformOpenOffscreenGl(1024, 768)) return 0;
    ApplyFixedGlState();
    ResizeViewport(1024, 768);
    glEnable(GL_CULL_FACE); // as the scenes leave it after their backdrop
    return 1;
}

// A textured, mid-grey, depth-tested frame with the object some way in front of the camera.
static void Camera(float distance, float lift) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (distance < 0) {
        glRotatef(109, 0, 1, 0);
        glTranslatef(0, -6, 0);
    } else {
        glTranslatef(0, -lift, -distance);
    }
    glColor3f(0.7f, 0.7f, 0.7f);
}

// The height field drawn without the cache, quad by quad in immediate mode: the cost the cache saves.
static void ImmediateHeightField() {
    glPushMatrix();
    glTranslatef(-128, -8, -128);
    glBegin(GL_QUADS);
    auto h = [](int c, int r) { return 26 * (double)heightMapTable[0][(r * 256 + c) * 3] / 255; };
    for (int i = 0; i < 255; i++) {
        for (int j = 0; j < 255; j++) {
            glTexCoord2f((i + 1) / 255.0, j / 255.0);
            glVertex3f(i + 1, h(i + 1, j), j);
            glTexCoord2f(i / 255.0, j / 255.0);
            glVertex3f(i, h(i, j), j);
            glTexCoord2f(i / 255.0, (j + 1) / 255.0);
            glVertex3f(i, h(i, j + 1), j + 1);
            glTexCoord2f((i + 1) / 255.0, (j + 1) / 255.0);
            glVertex3f(i + 1, h(i + 1, j + 1), j + 1);
        }
    }
    glEnd();
    glPopMatrix();
}

struct Case {
    const char* name;
    float distance, lift; // a distance of -1 stands the camera on the terrain as the terrain scene does
    std::function<void()> draw;
};

static const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"height_field", -1, 0, [] { DrawHeightField(0, -8, 0, 0, 26, 1, 1, 0); }},
        {"height_field_immediate", -1, 0, ImmediateHeightField},
        {"height_field_overview", 150, 20, [] { DrawHeightField(0, -8, 0, 0, 26, 1, 1, 0); }},
        {"height_field_overview_immediate", 150, 20, ImmediateHeightField},
        {"wave_grid", -1, 0,
         [] { DrawWaveGrid(0, 0, 0, 200, 100, 0.4f, 1, 2, 30, 0.61f, 0.6f, 0.6f, 1, 0, 2); }},
        {"horizon_glow", 0, 0, [] { DrawHorizonGlow(10, 0, 200, 1.9f, 0.7f, 0.7f, 0.1f, 0, 0, 3); }},
        {"cone_tuft", 6, 1,
         [] {
             Srand(3);
             DrawConeTuft(0, 0, 0, 0, 0, 0, 12, 0.5f, 1);
         }},
        {"cone_plant", 30, 8, [] { DrawConePlant(0, 0, 0, 0, 0, 0, 8, 3, 0.5f, 6, 0.5f); }},
        {"cone_wheel", 6, 0, [] { DrawConeWheel(0, 0, 0, 0, 0, 0); }},
        {"brick_wall", 30, 0, [] { DrawBrickWall(0, 5, -5, 0, 0, 0, 1, 10, 10, 1, 1); }},
        {"broken_brick_wall", 40, 0, [] { DrawBrokenBrickWall(0, 5, 5, 0, 0, 0, 1, 20, 13, 1, 13, 1, 2); }},
        {"thorn_stalk", 12, 4, [] { DrawThornStalk(0.3, 0, 0, 0, 0.2f, 12, -1, 9, 0.7f, 0, 1); }},
        {"branched_trunk", 20, 8, [] { DrawBranchedTrunk(0, 0, 0, 0.3f, 12, 4, 0, 1, 1, 0); }},
        {"bumpy_sphere_48x24", 120, 0,
         [] {
             Srand(9);
             DrawSphere(0, 0, 0, 0, 0, 0, 40, 7, 40, 48, 24, 1, 1, 0.07f);
         }},
        {"sphere_24x12", 5, 0, [] { DrawSphere(0, 0, 0, 0, 0, 0, 0.6f, 0.6f, 0.6f, 24, 12, 0.4f, 0.4f, 0); }},
        {"sphere_chain", 5, 3, [] { DrawSphereChain(0, 5.2f, 0, 15, 5, 0); }},
        {"walking_figure", 40, 12, [] { DrawWalkingFigure(0, 0, 0, 0, 0, 0, 45, 0); }},
        {"gate", 25, 5, [] { DrawGate(0, 0, 0, 30, 0, 1, 2, 3, 4, 5, 6); }},
        {"holed_panel", 40, 0, [] { DrawHoledPanel(-0.25f, 0, 20, 10, 20, 20, 1.1f, 0.87f, 24, 0, 6, 10); }},
        {"helix_band", 20, 2, [] { DrawHelixBand(0, 0, 0, 3, 0.5f, 0.2f, 0.1f, 20, 0, 0); }},
        {"cylinder_12x3", 6, 0, [] { DrawCylinder(0, 0, 0, 1, 12, 3, 1); }},
        {"frustum_8", 6, 0, [] { DrawFrustum(0, 0, 0, 0, 2, 0, 1, 0.5f, 8, 0); }},
    };
    return cases;
}

struct Figure {
    double us;
    double cpuUs;
    long vertices;
};

static double CpuMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}
static std::vector<Figure> figures;

static void BM_Primitive(benchmark::State& state) {
    const Case& c = Cases()[state.range(0)];
    state.SetLabel(c.name);
    Camera(c.distance, c.lift);
    counting = 1;
    countedVertices = 0;
    c.draw();
    counting = 0;
    glFinish();
    long vertices = countedVertices;
    double best = 1e30, bestCpu = 1e30;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuMicroseconds();
        c.draw();
        glFinish();
        double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        double cpuUs = CpuMicroseconds() - cpuStart;
        if (us < best) best = us;
        if (cpuUs < bestCpu) bestCpu = cpuUs;
    }
    state.counters["vertices"] = vertices;
    figures[state.range(0)] = {best, bestCpu, vertices};
}

int main(int argc, char** argv) {
    if (!OpenContext()) {
        fprintf(stderr, "bench_geom: no OpenGL context: %s\n", PlatformError());
        return 1;
    }
    // A height map with relief, and bound textures, as in the terrain scene.
    for (int p = 0; p < 256 * 256; p++) {
        heightMapTable[0][p * 3] = (int)(127 + 120 * std::sin(p % 256 / 20.0) * std::cos(p / 256 / 17.0));
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> texels(64 * 64 * 3);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = (unsigned char)(i * 37 % 251);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    for (int slot = 0; slot < 11; slot++) textureTable[slot] = texture;

    figures.resize(Cases().size());
    for (size_t i = 0; i < Cases().size(); i++) {
        benchmark::RegisterBenchmark("geom", BM_Primitive)
            ->Arg(i)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Best of the runs: the least disturbed by the other work on the machine.
    for (size_t i = 0; i < Cases().size(); i++) {
        const Figure& f = figures[i];
        if (f.us <= 0) continue;
        printf("bench geom.%s.us %.1f us\n", Cases()[i].name, f.us);
        printf("bench geom.%s.cpu_us %.1f us\n", Cases()[i].name, f.cpuUs);
        printf("bench geom.%s.mvertices_per_s %.2f Mvertices/s\n", Cases()[i].name, f.vertices / f.us);
    }
    glDeleteTextures(1, &texture);
    PlatformDestroyWindow();
    PlatformShutdown();
    return 0;
}
