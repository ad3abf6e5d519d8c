// The tower scene: the fades of its variants and the section that order 9 starts.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <gtest/gtest.h>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"
#include "tests/support/song_times.h"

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

// Through the timeline, which records the section start of order 9 before the scene reads the clock.
class TowerFrames : public SceneFrames<frameWidth, frameHeight> {
  protected:
    void SetUp() override {
        if (!HaveOrderTimes()) GTEST_SKIP() << "built without the composer: no song to time the sections by";
        sectionOrder = 8;
        sectionStartTime = SectionStartMs(8);
    }

    static void Render(int order, double time) {
        RenderSceneFrame(order, time, frameWidth, frameHeight, [&] { RunTimelineAt(order, time); });
    }
};

TEST_F(TowerFrames, OrderNineStartsTheSectionAndTheFadeHoldsItsLastValue) {
    const double start = OrderStartMs(9);
    Render(9, start);
    EXPECT_EQ(sectionOrder, 9);
    EXPECT_EQ(sectionStartTime, (float)start);
    EXPECT_EQ(brightness, 0.0f);
    Render(9, start + 6000);
    EXPECT_FLOAT_EQ(brightness, 0.75f);
    Render(9, start + 7000);
    EXPECT_FLOAT_EQ(brightness, 0.75f);
    EXPECT_EQ(sectionStartTime, (float)start);
    EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
}

TEST_F(TowerFrames, LaterVariantsKeepTheClockOfOrderNine) {
    sectionOrder = 9;
    sectionStartTime = SectionStartMs(12);
    brightness = 0.37f;
    Render(12, OrderStartMs(12) + 5000);
    EXPECT_EQ(brightness, 0.37f); // variant 1 shows whatever the previous frame left
    EXPECT_EQ(sectionOrder, 9);
    sectionOrder = 14;
    sectionStartTime = SectionStartMs(14);
    Render(14, OrderStartMs(14) + 13910);
    EXPECT_FLOAT_EQ(brightness, 0.09f);
}

} // namespace
