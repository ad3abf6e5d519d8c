// The bubble scene: its fades, the rise and wrap of the spheres, and the sections of orders 16 and 17.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <cmath>
#include <gtest/gtest.h>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"
#include "tests/support/song_times.h"

namespace {

const int frameWidth = 160;
const int frameHeight = 120;
const double toRadians = 1 / 57.29577951308232;

TEST(BubbleValues, FadeByVariant) {
    struct Case {
        int variant;
        float e;
        int writes;
        float value;
    };
    const Case cases[] = {
        {0, 0, 1, 0.0f},
        {0, 7000, 1, 0.5f},
        {0, 12599, 1, 0.89993f},
        {0, 12600, 1, 0.9f},
        {0, 12601, 0, 0}, // 0.9f passes the double test; then it stops
        {1, 0, 1, 1.0f},
        {1, 5600, 1, 1 - 5600 / 13000.0f}, // order 17 ends near 0.57
        {1, 12599, 1, 0.03085f},
        {1, 12600, 1, 0.03077f},
        {1, 12601, 0, 0}, // the test divides by 14000, the value by 13000
        {2, 0, 0, 0},
        {2, 20000, 0, 0}, // keeps what variant 1 wrote last
    };
    for (const Case& c : cases) {
        float value = -99;
        EXPECT_EQ(BubbleFade(c.variant, c.e, &value), c.writes) << c.variant << " " << c.e;
        if (c.writes) {
            EXPECT_NEAR(value, c.value, 1e-5) << c.variant << " " << c.e;
        }
    }
}

TEST(BubbleValues, RiseAndWrap) {
    struct Case {
        int variant, c, g;
        float e, expected;
    };
    const Case cases[] = {
        {0, 100, 0, 50000, -20},                                                 // variant 0 stands still
        {0, 79, 0, 0, 39},                                                       // the top of the box
        {1, 60, 0, 3900, (float)(20 + sin(975 * toRadians) / 7 + 10)},           // 1 unit per 390 ms
        {1, 79, 0, 780, (float)(39 + sin(195 * toRadians) / 7 + 2 - 80)},        // past 40: wraps by 80
        {1, 0, 0, 78000, (float)(-40 + sin(19500 * toRadians) / 7 + 200 - 160)}, // wraps twice
        {2, 40, 123, 2000, (float)(0 + cos((2000 / 3.0f + 23) * toRadians) / 7 + 10)}, // own phase
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(BubbleY(c.variant, c.c, c.g, c.e), c.expected, 1e-4)
            << c.variant << " " << c.c << " " << c.e;
    }
    EXPECT_LE(BubbleY(2, 0, 0, 3e38f), 40.0f); // returns rather than stepping forever
    for (float e = 0; e < 80000; e += 777) {
        float y = BubbleY(2, 79, 99, e);
        EXPECT_GT(y, -40.2f);
        EXPECT_LE(y, 40.0f);
    }
}

// Through the timeline, which records the section starts of orders 16 and 17.
class BubbleFrames : public SceneFrames<frameWidth, frameHeight> {
  protected:
    void SetUp() override {
        if (!HaveOrderTimes()) GTEST_SKIP() << "built without the composer: no song to time the sections by";
    }

    static void Render(int order, double time) {
        RenderSceneFrame(order, time, frameWidth, frameHeight, [&] { RunTimelineAt(order, time); });
    }
};

TEST_F(BubbleFrames, OrdersSixteenAndSeventeenEachStartASection) {
    sectionOrder = 14;
    sectionStartTime = SectionStartMs(14);
    const double sixteen = OrderStartMs(16), seventeen = OrderStartMs(17);
    Render(16, sixteen);
    EXPECT_EQ(sectionOrder, 16);
    EXPECT_EQ(sectionStartTime, (float)sixteen);
    EXPECT_EQ(brightness, 0.0f);
    Render(16, sixteen + 833);
    EXPECT_EQ(sectionStartTime, (float)sixteen);
    Render(17, seventeen);
    EXPECT_EQ(sectionOrder, 17);
    EXPECT_EQ(sectionStartTime, (float)seventeen);
    EXPECT_EQ(brightness, 1.0f);
    Render(17, seventeen + 5600);
    float lastFade = brightness;
    Render(18, OrderStartMs(18) + 2356);
    EXPECT_EQ(sectionOrder, 17); // variant 2 records nothing
    EXPECT_EQ(brightness, lastFade);
    EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
}

} // namespace
