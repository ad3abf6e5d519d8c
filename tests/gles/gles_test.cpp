// Our OpenGL 1.1 layer on an OpenGL ES 3.0 context against the system's OpenGL on a compatibility
// context: the same scenes must give the same pictures, within what two rasterizers may differ by.
#include "gles/gles.h"
#include "tests/gles/es_context.h"
#include "tests/gles/gles_scenes.h"
#include "tests/support/picture_diff.h"

#include "base/platform.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

namespace {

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
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    std::vector<unsigned char> layer = DrawLayerScene(index);
    CloseEsContext();
    // A scene that drew nothing would match trivially.
    EXPECT_GT(DrawnShare(reference), 0.05) << GlesSceneName(index);
    PictureDifference difference = ComparePictures(reference, layer, 4);
    EXPECT_LE(difference.meanLevels, 2.0) << GlesSceneName(index);
    EXPECT_LE(difference.over16Share, 0.01) << GlesSceneName(index);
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
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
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
