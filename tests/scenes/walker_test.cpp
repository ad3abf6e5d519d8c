// The walker scene: its camera pitch, the figure's walk and the state it leaves.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

TEST(WalkerCamera, Variant2LooksUpAndTheOthersNod) {
    struct Case {
        int variant;
        float e;
        float pitch;
    };
    const Case cases[] = {
        {2, 0, -80},                            // pitched 80 degrees up at the section start
        {2, 16000, 0},                          // level only after 16 s
        {0, 0, 0},          {0, 3141.5927f, 3}, // a nod of 3 degrees, sine of radians
        {1, 3141.5927f, 3},                     // variant 1 is variant 0
        {258, 0, -80},                          // only the low byte counts
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WalkerPitch(c.variant, c.e), c.pitch, 1e-4) << c.variant << " e " << c.e;
}

TEST(WalkerFigure, EntersAtMinus100AndCrossesTheOriginAfter9600) {
    EXPECT_FLOAT_EQ(WalkerFigureX(0), -100);
    EXPECT_FLOAT_EQ(WalkerFigureX(9600), 0);
}

using WalkerFrame = SceneFrames<96, 72>;

// The scene never writes brightness: it keeps what the wall scene left.
TEST_F(WalkerFrame, KeepsBrightnessAndLeavesAWorkingState) {
    for (int variant : {2, 0}) {
        brightness = 0.625f;
        frameTime = 180000.0;
        sectionStartTime = 176000.0f;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        DrawWalkerScene(variant);
        std::vector<unsigned char> frame = ReadFrame(96, 72);
        EXPECT_GT(CountLitPixels(frame), 0);
        EXPECT_EQ(CountLetterboxLitPixels(frame, 96, 72), 0);
        EXPECT_EQ(brightness, 0.625f);
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        ExpectSwitches({false, false, false, true, true, true});
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// The sky stretched from half resolution above the horizon strip against the sky drawn whole: the same
// pictures at moments of both variants, looking up and along the plain, with the real textures.
class WalkerDrawing : public TexturedFrames {};

TEST_F(WalkerDrawing, FastDrawingLooksLikeThePlainOne) {
    struct Moment {
        int variant;
        float e;
    };
    const Moment moments[] = {{2, 0}, {2, 4000}, {2, 9000}, {2, 14000}, {0, 1000}, {0, 6000}, {0, 12000}};
    for (const Moment& m : moments) {
        Srand(7);
        brightness = 1.0f;
        DrawingComparison c = CompareDrawings(width, height, [&] {
            frameTime = 180000.0 + m.e;
            sectionStartTime = 180000.0f;
            DrawWalkerScene(m.variant);
        });
        SCOPED_TRACE(::testing::Message() << "variant " << m.variant << " e " << m.e);
        ExpectSameToTheEye(c);
        ExpectSwitches({false, false, false, true, true, true});
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((unsigned)bound, textureTable[texRustNoise]);
    }
}

} // namespace
