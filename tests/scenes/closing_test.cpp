// The closing scene: the camera travel, the text windows and the state it leaves.
#include "scenes/scene_values.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "app/runtime.h"
#include "tests/support/gl_test.h"

namespace {

TEST(ClosingTravel, GlidesAndStopsAt47) {
    struct Case {
        float e, v;
    };
    const Case cases[] = {{0, 0}, {5500, 10}, {25850, 47}, {25851, 47}, {40000, 47}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ClosingTravel(c.e), c.v) << "e " << c.e;
}

TEST(ClosingTexts, GreetingsAfter32AndTheEndAfter40StepsOf550) {
    struct Case {
        float e;
        int stage;
    };
    const Case cases[] = {
        {0, 0}, {17600, 0}, {17601, 1}, {22000, 1}, {22001, 2}, {39000, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(ClosingTextStage(c.e), c.stage) << "e " << c.e;
}

class ClosingFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenTestGlContext(96, 72)); }
    static void TearDownTestSuite() { CloseTestGlContext(); }

    static void Draw(int variant, float e) {
        frameTime = 240000.0;
        sectionStartTime = (float)(frameTime - e);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        DrawClosingScene(variant);
        glFinish();
    }
};

// The texts switch texture generation on, leave the depth test off and blending on (the last line
// prints with flag 0); without them the island's body leaves blending off and the depth test on.
TEST_F(ClosingFrame, LeavesTheStateOfItsTexts) {
    struct Case {
        int variant;
        float e;
        bool texts;
    };
    const Case cases[] = {
        {0, 10000, false}, {1, 17600, false}, {1, 20000, true}, {1, 23000, true}, {0, 23000, false}};
    for (const Case& c : cases) {
        brightness = 0.3f;
        Draw(c.variant, c.e);
        EXPECT_EQ(brightness, 1.0f);
        EXPECT_EQ((bool)glIsEnabled(GL_BLEND), c.texts) << c.variant << " e " << c.e;
        EXPECT_EQ((bool)glIsEnabled(GL_TEXTURE_GEN_S), c.texts) << c.variant << " e " << c.e;
        EXPECT_EQ((bool)glIsEnabled(GL_TEXTURE_GEN_T), c.texts) << c.variant << " e " << c.e;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ((bool)glIsEnabled(GL_DEPTH_TEST), !c.texts) << c.variant << " e " << c.e;
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

} // namespace
