// The walker scene: its camera pitch, the figure's walk and its fast drawing.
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
            DrawScene("walker", m.variant);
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
