// The title scene: its camera paths, fades and text windows, on the values and on rendered frames.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <cmath>
#include <gtest/gtest.h>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"
#include "tests/support/song_times.h"

namespace {

const int frameWidth = 320;
const int frameHeight = 240;

TEST(TitleValues, CameraPathByOrder) {
    const int paths[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, -1}};
    for (const auto& p : paths) EXPECT_EQ(TitleCameraPath(p[0]), p[1]) << "order " << p[0];
}

TEST(TitleValues, FadeOfEachPath) {
    struct Case {
        int path;
        float e, expected;
    };
    const Case cases[] = {
        {0, 0, 2.0f}, {0, 19, 1.9981f}, {0, 10000, 1.0f}, // fades down from double brightness
        {1, 0, 0.0f}, {1, 3960, 1.0f},  {1, 7920, 2.0f},  // fades in, full at 3960, rising further
        {2, 0, 3.0f}, {2, 30000, 3.0f},                   // triple brightness throughout
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TitleBrightness(c.path, c.e), c.expected) << c.path << " " << c.e;
}

TEST(TitleValues, TextWindowsAreStrict) {
    const float times[] = {0, 20000, 20000.5f, 22000, 22000.5f, 40000};
    const int lines[] = {0, 0, 1, 1, 2, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(TitleTextLines(times[i]), lines[i]) << "e " << times[i];
}

class TitleFrames : public SceneFrames<frameWidth, frameHeight> {
  protected:
    void SetUp() override {
        sectionOrder = 0;
        sectionStartTime = 0;
        brightness = 1.0f;
    }

    // One frame as the frame driver draws it; the generator state is fixed because the central tuft
    // continues whatever the previous frame left.
    std::vector<unsigned char> Render(int order, double time) {
        SetRandState(12345);
        return RenderSceneFrame(order, time, frameWidth, frameHeight, [&] { RunTimelineAt(order, time); });
    }
};

TEST_F(TitleFrames, FirstFrameRunsOnTheClockFromSongTimeZero) {
    std::vector<unsigned char> frame = Render(0, 19);
    EXPECT_EQ(sectionOrder, 0);
    EXPECT_FLOAT_EQ(brightness, 2 - 19 / 10000.0f);
    EXPECT_FLOAT_EQ(animTime, 19 / 1800.0f);
    EXPECT_FLOAT_EQ(spinAngle, 0.19f);
    EXPECT_FLOAT_EQ(swayValue, (float)(5 * sin(19 / 800.0)));
    EXPECT_GT(CountLitPixels(frame), 0);
}

TEST_F(TitleFrames, OrderTwoStartsASectionAndFadesInFromBlack) {
    if (!HaveOrderTimes()) GTEST_SKIP() << "built without the composer: no song to time the sections by";
    const double start = OrderStartMs(2);
    std::vector<unsigned char> frame = Render(2, start);
    EXPECT_EQ(sectionOrder, 2);
    EXPECT_EQ(sectionStartTime, (float)start);
    EXPECT_EQ(brightness, 0.0f);
    EXPECT_EQ(CountLitPixels(frame), 0); // every colour of the scene is scaled by the fade
    Render(3, start + 3960);
    EXPECT_EQ(sectionOrder, 2);
    EXPECT_FLOAT_EQ(brightness, 1.0f);
}

// In orders 4-6 nothing but the texts depends on the section clock, so frames of one song time with
// different section starts differ exactly where a text appears.
TEST_F(TitleFrames, TextsAppearStrictlyAfterTheirThresholds) {
    const double songTime = 50000;
    sectionOrder = 2;
    struct Case {
        float elapsedA, elapsedB;
        bool differ;
    };
    const Case cases[] = {
        {19000, 20000, false}, // no text yet at exactly 20000
        {20000, 20001, true},  // the title
        {20001, 22000, false}, // the group line not yet at exactly 22000
        {22000, 22001, true},  // the group line
    };
    for (const Case& c : cases) {
        sectionStartTime = songTime - c.elapsedA;
        // Coincident faces can come out differently after a different previous frame (Mesa's vertex
        // formats carry over), so both pictures follow a frame of their own kind. Its vertex buffer
        // position still moves a few pixels from frame to frame; a line of text lights a thousand and more.
        Render(4, songTime);
        std::vector<unsigned char> a = Render(4, songTime);
        sectionStartTime = songTime - c.elapsedB;
        std::vector<unsigned char> b = Render(4, songTime);
        EXPECT_EQ(CountDifferingPixels(a, b) > 100, c.differ) << c.elapsedA << " vs " << c.elapsedB;
        EXPECT_EQ(CountLetterboxLitPixels(b, frameWidth, frameHeight), 0);
        EXPECT_EQ(brightness, 3.0f);
    }
}

TEST_F(TitleFrames, SameFrameForTheSameTimeAndGeneratorState) {
    std::vector<unsigned char> a = Render(5, 61000);
    std::vector<unsigned char> b = Render(5, 61000);
    EXPECT_EQ(CountDifferingPixels(a, b), 0);
}

} // namespace
