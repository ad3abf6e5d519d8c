// The tower scene: the fades of its variants, its own section start and its seeded layout.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <gtest/gtest.h>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

const int frameWidth = 160;
const int frameHeight = 120;

TEST(TowerValues, FadeByVariant) {
    struct Case {
        int variant;
        float e;
        int writes;
        float value;
    };
    const Case cases[] = {
        {0, 0, 1, 0.0f},
        {0, 4000, 1, 0.5f},
        {0, 6799, 1, 6799 / 8000.0f},
        {0, 6800, 0, 0}, // 0.85 reached: no longer written
        {0, 9000, 0, 0},
        {1, 0, 0, 0}, // never written
        {1, 5000, 0, 0},
        {2, 0, 1, 1.09f},
        {2, 13910, 1, 0.09f},
        {2, 1.09f * 13910 + 139.1f, 1, -0.01f}, // negative: everything that multiplies by it is black
    };
    for (const Case& c : cases) {
        float value = -99;
        EXPECT_EQ(TowerFade(c.variant, c.e, &value), c.writes) << c.variant << " " << c.e;
        if (c.writes) {
            EXPECT_NEAR(value, c.value, 1e-6) << c.variant << " " << c.e;
        } else {
            EXPECT_EQ(value, -99) << c.variant << " " << c.e;
        }
    }
}

class TowerFrames : public SceneFrames<frameWidth, frameHeight> {
  protected:
    void SetUp() override {
        sectionOrder = 8;
        sectionStartTime = 39179;
    }

    std::vector<unsigned char> Render(int order, int variant, double time) {
        return RenderSceneFrame(order, time, frameWidth, frameHeight, [&] { DrawTowerScene(variant); });
    }
};

TEST_F(TowerFrames, OrderNineStartsTheSectionAndTheFadeHoldsItsLastValue) {
    Render(9, 0, 51676);
    EXPECT_EQ(sectionOrder, 9);
    EXPECT_EQ(sectionStartTime, 51676.0f);
    EXPECT_EQ(brightness, 0.0f);
    Render(9, 0, 51676 + 6000);
    EXPECT_FLOAT_EQ(brightness, 0.75f);
    Render(9, 0, 51676 + 7000);
    EXPECT_FLOAT_EQ(brightness, 0.75f);
    EXPECT_EQ(sectionStartTime, 51676.0f);
    ExpectSwitches({.blend = false,
                    .textureGenS = false,
                    .textureGenT = false,
                    .cullFace = true,
                    .depthTest = true,
                    .texture2d = true});
    EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
}

TEST_F(TowerFrames, LaterVariantsKeepTheClockOfOrderNine) {
    sectionOrder = 9;
    sectionStartTime = 51676;
    brightness = 0.37f;
    Render(12, 1, 75000);
    EXPECT_EQ(brightness, 0.37f); // variant 1 shows whatever the previous frame left
    EXPECT_EQ(sectionOrder, 9);
    sectionOrder = 14;
    sectionStartTime = 82233;
    Render(14, 2, 82233 + 13910);
    EXPECT_FLOAT_EQ(brightness, 0.09f);
}

// Horizon cones, wreath and central bulb reseed the generator, so the picture does not depend on
// what the generator held before the frame.
TEST_F(TowerFrames, LayoutIsTheSameWhateverTheGeneratorHeld) {
    sectionOrder = 9;
    sectionStartTime = 51676;
    brightness = 1.0f;
    SetRandState(1);
    std::vector<unsigned char> a = Render(12, 1, 75000);
    SetRandState(987654321);
    std::vector<unsigned char> b = Render(12, 1, 75000);
    EXPECT_GT(CountLitPixels(a), 0);
    EXPECT_EQ(CountLetterboxLitPixels(a, frameWidth, frameHeight), 0);
    EXPECT_EQ(CountDifferingPixels(a, b), 0);
}

} // namespace
