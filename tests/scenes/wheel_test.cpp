// The wheel scene: its clocks, and a picture timed by the song clock alone.
#include "scenes/scenes.h"

#include <cmath>
#include <gtest/gtest.h>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

const int frameWidth = 160;
const int frameHeight = 120;

class WheelFrames : public SceneFrames<frameWidth, frameHeight> {
  protected:
    std::vector<unsigned char> Render(double time, float sectionStart, unsigned randState) {
        sectionOrder = 9;
        sectionStartTime = sectionStart;
        SetRandState(randState);
        return RenderSceneFrame(10, time, frameWidth, frameHeight, [] { DrawScene("wheel", 1); });
    }
};

TEST_F(WheelFrames, SetsItsClocksAndFullBrightness) {
    brightness = 0.2f;
    Render(64000, 50000, 5);
    EXPECT_EQ(brightness, 1.0f);
    EXPECT_FLOAT_EQ(animTime, 64.0f);
    EXPECT_FLOAT_EQ(spinAngle, 640.0f);
    EXPECT_FLOAT_EQ(swayValue, (float)(6 * sin(80.0)));
    EXPECT_EQ(sectionOrder, 9); // its rows record no section start
}

// Entering at any section start or generator state gives the picture of that song time.
TEST_F(WheelFrames, PictureDependsOnTheSongTimeAlone) {
    std::vector<unsigned char> a = Render(64000, 50000, 5);
    std::vector<unsigned char> b = Render(64000, 10, 77777);
    std::vector<unsigned char> c = Render(64500, 50000, 5);
    EXPECT_GT(CountLitPixels(a), 0);
    EXPECT_EQ(CountLetterboxLitPixels(a, frameWidth, frameHeight), 0);
    EXPECT_EQ(CountDifferingPixels(a, b), 0);
    EXPECT_GT(CountDifferingPixels(a, c), 0);
}

} // namespace
