// The terrain scene: its fades, its first frame and the fade it holds.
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
    int written;
    float value;
};

TEST(TerrainFade, RisesJumpsHoldsAndFades) {
    const FadeCase cases[] = {
        {1, 0, 1, 0},                          // the landscape and the sky start black
        {1, 3500, 1, 1},                       // rising
        {1, 4165, 0, 0},                       // e/3500 is exactly 1.19f: neither test holds
        {1, 4166, 1, 2.312 - 4166 / 2600.0},   // just past the peak it drops to about 0.71
        {1, 6011.2f, 1, 0},                    // and reaches black
        {0, 7000, 1, 1},                       // variant 0 rises with e/7000
        {0, 9099, 1, 9099 / 7000.0},           // just below 1.3
        {0, 9100, 0, 0},                       // 1.3 * 7000: held ...
        {0, 10400, 0, 0},                      // ... up to 1.3 * 8000 itself
        {0, 10401, 1, 2.512 - 10401 / 8000.0}, // then drops to about 1.21 and fades
        {0, 25000, 1, 2.512 - 25000 / 8000.0}, // past 2.512 * 8000 it is negative
        {2, 5000, 0, 0},                       // no other variant writes it
    };
    for (const FadeCase& c : cases) {
        float value = -99;
        EXPECT_EQ(TerrainFade(c.variant, c.e, &value), c.written) << "variant " << c.variant << " e " << c.e;
        if (c.written)
            EXPECT_NEAR(value, c.value, 1e-4) << "variant " << c.variant << " e " << c.e;
        else
            EXPECT_EQ(value, -99) << "variant " << c.variant << " e " << c.e;
    }
}

class TerrainFrame : public SceneFrames<96, 72> {
  protected:
    static void Draw(int variant, float e) {
        DrawInSection(130000.0, e, [&] { DrawScene("terrain", variant); });
    }

    static int LitPixels() { return CountLitPixels(ReadFrame(96, 72)); }
};

TEST_F(TerrainFrame, StartsBlackAtTheFirstFrameOfVariant1) {
    brightness = 1.0f;
    Draw(1, 0);
    EXPECT_EQ(brightness, 0.0f);
    EXPECT_EQ(LitPixels(), 0);
    Draw(1, 3500);
    std::vector<unsigned char> lit = ReadFrame(96, 72);
    EXPECT_GT(CountLitPixels(lit), 0);
    EXPECT_EQ(CountLetterboxLitPixels(lit, 96, 72), 0);
}

TEST_F(TerrainFrame, HoldKeepsThePreviousFramesBrightness) {
    brightness = 0.42f;
    Draw(0, 9500);
    EXPECT_EQ(brightness, 0.42f);
    Draw(0, 7000);
    EXPECT_EQ(brightness, 1.0f);
}

// Unless drawing plainly, the water's first pass goes before the landscape: the same pictures, with
// the real textures, at moments a sixth of a turn apart as variant 0 circles (it turns a full circle in
// 21.6 s; the fade's hold is left out, where the brightness would depend on the frame before) and as
// variant 1 swings down from the sky; and the same state left behind.
class TerrainDrawing : public TexturedFrames {
  protected:
    static void Draw(int variant, float e) {
        frameTime = 130000.0;
        sectionStartTime = (float)(frameTime - e);
        DrawScene("terrain", variant);
    }
};

TEST_F(TerrainDrawing, FastDrawingLooksLikeThePlainOne) {
    const struct {
        int variant;
        float e;
    } moments[] = {{0, 1000}, {0, 4600}, {0, 8200}, {0, 11800}, {0, 15400}, {0, 19000}, {1, 3000}, {1, 5000}};
    for (const auto& m : moments) {
        Srand(7);
        DrawingComparison c = CompareDrawings(width, height, [&] { Draw(m.variant, m.e); });
        SCOPED_TRACE(::testing::Message() << "variant " << m.variant << " e " << m.e);
        ExpectSameToTheEye(c);
    }
}

TEST_F(TerrainDrawing, FastDrawingLeavesThePlainOnesState) {
    GLint mode[2], texture[2], depthFunc[2];
    GLboolean switches[2][3];
    float colour[2][4], coordinate[2][4];
    for (int plain = 0; plain < 2; plain++) {
        SetPlainDrawing(plain);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Draw(0, 4600);
        glGetIntegerv(GL_MATRIX_MODE, &mode[plain]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture[plain]);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc[plain]);
        switches[plain][0] = glIsEnabled(GL_BLEND);
        switches[plain][1] = glIsEnabled(GL_TEXTURE_GEN_S);
        switches[plain][2] = glIsEnabled(GL_TEXTURE_GEN_T);
        glGetFloatv(GL_CURRENT_COLOR, colour[plain]);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinate[plain]);
        GLint depth = 0;
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    SetPlainDrawing(0);
    EXPECT_EQ(mode[0], GL_TEXTURE);
    EXPECT_EQ(mode[0], mode[1]);
    EXPECT_EQ(texture[0], texture[1]);
    EXPECT_EQ(depthFunc[0], GL_LEQUAL);
    EXPECT_EQ(depthFunc[0], depthFunc[1]);
    for (int i = 0; i < 3; i++) EXPECT_EQ(switches[0][i], switches[1][i]);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(colour[0][i], colour[1][i]);
        EXPECT_EQ(coordinate[0][i], coordinate[1][i]);
    }
}

} // namespace
