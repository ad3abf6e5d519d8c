// The wall scene: fades, the camera branch, the gate and the state it leaves.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

struct FadeCase {
    int variant;
    float e;
    float b;
};

TEST(WallFade, FadesEachVariantAtItsOwnTimes) {
    const FadeCase cases[] = {
        {0, 0, 0},
        {0, 500, 0.5f},
        {0, 5000, 1},
        {0, 10000, 1},                   // e/1000 must exceed 10
        {0, 10003, 4 - 10003 / 3000.0f}, // drops to about 2/3 ...
        {0, 12000, 0},                   // ... and reaches black
        {0, 13500, -0.5f},               // negative beyond: the hall is black
        {1, 1250, 0.5f},
        {1, 2500, 1},
        {1, 4000, 1}, // between 2500 and 5000 the 1.0 of the frame start stays
        {1, 6000, 0.6f},
        {2, 1250, 0.5f},
        {2, 20000, 1},
        {256, 500, 0.5f}, // only the low byte selects the variant
        {3, 500, 1},
    };
    for (const FadeCase& c : cases)
        EXPECT_NEAR(WallFade(c.variant, c.e), c.b, 1e-5) << c.variant << " e " << c.e;
}

TEST(WallCamera, TiltsUntilExactly8Point6ThenMovesAndTheGateStopsAt8) {
    struct Case {
        float e;
        int path;
        float gate;
    };
    const Case cases[] = {
        {0, 0, 0}, {1800, 0, 4}, {3600, 0, 8}, {3870, 0, 8}, {3871, 1, 8}, {12000, 1, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WallCameraPath(c.e), c.path) << "e " << c.e;
        EXPECT_FLOAT_EQ(WallGateHeight(c.e), c.gate) << "e " << c.e;
    }
}

class WallFrame : public SceneFrames<96, 72> {
  protected:
    static void Draw(int variant, float e) {
        DrawInSection(150000.0, e, [&] { DrawScene("wall", variant); });
    }

    static int LitPixels() { return CountLitPixels(ReadFrame(96, 72)); }
};

// Every colour of the scene is scaled by brightness, so a zero or negative fade is a black frame.
TEST_F(WallFrame, BlackWhereTheFadeIsZeroOrBelow) {
    for (float e : {0.0f, 13000.0f}) {
        Draw(0, e);
        EXPECT_EQ(LitPixels(), 0) << "e " << e;
    }
    Draw(0, 5000);
    std::vector<unsigned char> lit = ReadFrame(96, 72);
    EXPECT_GT(CountLitPixels(lit), 0);
    EXPECT_EQ(CountLetterboxLitPixels(lit, 96, 72), 0);
}

// The sky drawn after the hall, only where nothing has been drawn, against the sky drawn first, and
// trees and bricks outside the view left out: the same pictures at moments of every variant, with the
// real textures, and the same state left.
class WallDrawing : public TexturedFrames {};

TEST_F(WallDrawing, FastDrawingLooksLikeThePlainOne) {
    struct Moment {
        int variant;
        float e;
    };
    // Variant 2 at 500 ms sees the rings from close by at a low angle, where the upright and mirrored
    // ones meet; variant 1 looks straight down on them.
    const Moment moments[] = {{0, 500},  {0, 2500}, {0, 6000}, {0, 10500}, {1, 1500},
                              {1, 4000}, {2, 500},  {2, 3000}, {2, 9000},  {2, 15000}};
    for (const Moment& m : moments) {
        Srand(7);
        DrawingComparison c = CompareDrawings(width, height, [&] {
            frameTime = 150000.0;
            sectionStartTime = (float)(frameTime - m.e);
            DrawScene("wall", m.variant);
        });
        SCOPED_TRACE(::testing::Message() << "variant " << m.variant << " e " << m.e);
        ExpectSameToTheEye(c);
        ExpectSwitches({false, false, false, true, true, true});
        GLfloat range[2];
        glGetFloatv(GL_DEPTH_RANGE, range);
        EXPECT_EQ(range[0], 0.0f);
        EXPECT_EQ(range[1], 1.0f);
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(depthMask);
        GLint depthFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        EXPECT_EQ(depthFunc, GL_LEQUAL);
    }
}

// The switch really selects another drawing: the blend function follows it.
TEST_F(WallDrawing, TheSwitchSelectsTheBlendFunction) {
    for (int plain : {1, 0}) {
        SetPlainDrawing(plain);
        GLint source = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        EXPECT_EQ(source, plain ? GL_SRC_ALPHA : GL_ONE);
    }
}

} // namespace
