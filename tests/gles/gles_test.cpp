// Our OpenGL 1.1 layer on an OpenGL ES 3.0 context against the system's OpenGL on a compatibility
// context: the same scenes must give the same pictures, within what two rasterizers may differ by.
#include "gles/gles.h"
#include "tests/gles/gles_scenes.h"

#include "base/platform.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

SDL_Window* esWindow = nullptr;
SDL_GLContext esContext = nullptr;

// A hidden window with an ES 3.0 context and the layer set up on it; 0 when the driver has none.
int OpenEsContext() {
    PlatformUseOffscreen();
    if (!PlatformInit() || !PlatformLoadGl()) return 0;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    esWindow = SDL_CreateWindow("gles", 0, 0, glesSceneWidth, glesSceneHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (esWindow) esContext = SDL_GL_CreateContext(esWindow);
    SDL_GL_ResetAttributes();
    if (!esContext || SDL_GL_MakeCurrent(esWindow, esContext) != 0) return 0;
    // Mesa would also take our shaders on a desktop context: make sure this one is ES.
    const char* version = (const char*)glGetString(GL_VERSION);
    if (!version || std::strncmp(version, "OpenGL ES 3.", 12) != 0) return 0;
    return GlesInit();
}

void CloseEsContext() {
    if (esContext) {
        GlesShutdown();
        SDL_GL_MakeCurrent(esWindow, nullptr);
        SDL_GL_DeleteContext(esContext);
    }
    if (esWindow) SDL_DestroyWindow(esWindow);
    esContext = nullptr;
    esWindow = nullptr;
}

struct Difference {
    double mean;        // mean absolute difference of the colour channels, in levels
    double withinShare; // share of pixels whose channels all differ by 16 levels or less
};

Difference Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    long total = 0, within = 0, pixels = (long)a.size() / 4;
    for (long i = 0; i < pixels; i++) {
        int worst = 0;
        for (int k = 0; k < 3; k++) {
            int d = std::abs(a[i * 4 + k] - b[i * 4 + k]);
            total += d;
            if (d > worst) worst = d;
        }
        if (worst <= 16) within++;
    }
    return {(double)total / (pixels * 3), (double)within / pixels};
}

// The share of pixels that are not the black of the clear colour.
double DrawnShare(const std::vector<unsigned char>& image) {
    long drawn = 0;
    for (size_t i = 0; i < image.size(); i += 4) drawn += (image[i] | image[i + 1] | image[i + 2]) != 0;
    return 4.0 * drawn / (double)image.size();
}

class GlesSceneTest : public testing::TestWithParam<int> {};

TEST_P(GlesSceneTest, MatchesSystemOpenGl) {
    int index = GetParam();
    ASSERT_TRUE(PlatformOpenOffscreenGl(glesSceneWidth, glesSceneHeight)) << PlatformError();
    std::vector<unsigned char> reference = DrawReferenceScene(index);
    PlatformDestroyWindow();
    ASSERT_TRUE(OpenEsContext()) << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    std::vector<unsigned char> layer = DrawLayerScene(index);
    CloseEsContext();
    // A scene that drew nothing would match trivially.
    EXPECT_GT(DrawnShare(reference), 0.05) << GlesSceneName(index);
    Difference difference = Compare(reference, layer);
    EXPECT_LE(difference.mean, 2.0) << GlesSceneName(index);
    EXPECT_GE(difference.withinShare, 0.99) << GlesSceneName(index);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlesSceneTest, testing::Range(0, glesSceneCount),
                         [](const testing::TestParamInfo<int>& info) { return GlesSceneName(info.param); });

} // namespace

namespace {

// The OpenGL 1.1 names that the ES header lacks.
const unsigned quadsMode = 0x0007, flatModel = 0x1D00, textureGenS = 0x0C60;

// Many begin/end pairs under one state go out as one draw; a change of what the GPU sees ends it, a
// change the layer handles itself (colour, matrices, texture generation, shade model) does not.
TEST(GlesBatchTest, OneDrawPerStateChange) {
    ASSERT_TRUE(OpenEsContext()) << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    auto quads = [](int count) {
        for (int i = 0; i < count; i++) {
            GlesColor3f(i % 2, 1, 0);
            GlesBegin(quadsMode);
            for (int c = 0; c < 4; c++) GlesVertex3f(c % 2 ? 0.1f : -0.1f, c / 2 ? 0.1f : -0.1f, 0);
            GlesEnd();
        }
    };
    struct Case {
        const char* name;
        void (*between)(); // called before each of 3 groups of quads
        int draws;
    };
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"matrices and colour",
         [] { GlesRotatef(10, 0, 0, 1), GlesShadeModel(flatModel), GlesEnable(textureGenS); }, 1},
        {"texture binding", [] { GlesBindTexture(GL_TEXTURE_2D, 0); }, 3},
        {"blending switched", [] { GlesEnable(GL_BLEND), GlesDisable(GL_BLEND); }, 3},
        {"points between", [] { GlesBegin(GL_POINTS), GlesVertex3f(0, 0, 0), GlesEnd(); }, 6},
    };
    for (const Case& c : cases) {
        GlesFlushBatch();
        int before = GlesDrawCount();
        for (int group = 0; group < 3; group++) {
            c.between();
            quads(700);
        }
        GlesFlushBatch();
        EXPECT_EQ(GlesDrawCount() - before, c.draws) << c.name;
    }
    CloseEsContext();
}

} // namespace
