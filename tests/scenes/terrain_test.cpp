// The terrain scene: its fades, its first frame and the fade it holds.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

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

} // namespace
