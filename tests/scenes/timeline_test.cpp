// The schedule, the section clock and RandomUpTo.
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "base/platform.h"
#include "base/runtime.h"
#include "music/music.h"
#include "tests/scenes/scene_frames.h"

namespace {

void ResetSectionClock() {
    sectionOrder = 0;
    sectionStartTime = 0.0f;
}

struct ScheduleCase {
    int order;
    SceneId scene;
    int variant;
    SectionMark mark;
};

const ScheduleCase scheduleCases[] = {
    {0, sceneTitle, -1, markNone},        {1, sceneTitle, -1, markNone},
    {2, sceneTitle, -1, markScene},       {3, sceneTitle, -1, markScene},
    {4, sceneTitle, -1, markNone},        {6, sceneTitle, -1, markNone},
    {7, sceneSpace, -1, markTimeline},    {8, sceneSpace, -1, markTimeline},
    {9, sceneTower, 0, markScene},        {10, sceneWheel, 1, markNone},
    {11, sceneWheel, 1, markNone},        {12, sceneTower, 1, markNone},
    {13, sceneTower, 1, markNone},        {14, sceneTower, 2, markTimeline},
    {15, sceneTower, 2, markTimeline},    {16, sceneBubble, 0, markScene},
    {17, sceneBubble, 1, markScene},      {18, sceneBubble, 2, markNone},
    {19, sceneBubble, 2, markNone},       {20, sceneTerrain, 1, markTimeline},
    {21, sceneTerrain, 0, markTimeline},  {23, sceneTerrain, 0, markTimeline},
    {24, sceneWall, 0, markTimeline},     {25, sceneWall, 1, markTimeline},
    {26, sceneWall, 2, markTimeline},     {27, sceneWalker, 2, markTimeline},
    {28, sceneWalker, 0, markTimeline},   {29, sceneWalker, 0, markTimeline},
    {30, sceneClosing, 0, markTimeline},  {31, sceneClosing, 0, markTimeline},
    {32, sceneCredits, -1, markTimeline}, {34, sceneCredits, -1, markTimeline},
    {35, sceneClosing, 1, markTimeline},  {36, sceneClosing, 1, markTimeline},
    {50, sceneClosing, 1, markTimeline},  {255, sceneClosing, 1, markTimeline},
};

TEST(Schedule, PicksSceneVariantAndMarkByOrder) {
    for (const ScheduleCase& c : scheduleCases) {
        const ScheduleRow& row = FindScheduleRow(c.order);
        EXPECT_EQ(row.scene, c.scene) << "order " << c.order;
        EXPECT_EQ(row.variant, c.variant) << "order " << c.order;
        EXPECT_EQ(row.mark, c.mark) << "order " << c.order;
    }
}

// Walking the orders in rising sequence, each row records at its first order only, and the section
// each order runs on starts at this order.
TEST(Schedule, SectionsSpanFromOneStartToTheNext) {
    const int sectionStartOf[] = {0,  0,  2,  2,  2,  2,  2,  7,  7,  9,  9,  9,  9,  9,  14, 14, 16,
                                  17, 17, 17, 20, 21, 21, 21, 24, 25, 26, 27, 28, 28, 30, 30, 32, 32,
                                  32, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35};
    ResetSectionClock();
    for (int order = 0; order <= 50; order++) {
        if (RecordsSectionStart(order)) MarkSectionStartAt(order, 1000.0 * order);
        EXPECT_EQ(sectionOrder, sectionStartOf[order]) << "order " << order;
    }
}

// Each step is applied to the clock left by the steps before it.
struct MarkCase {
    int order;
    double time;
    int expectedOrder;
    float expectedStart;
};

TEST(SectionClock, RecordsOnlyWhenTheOrderRises) {
    const MarkCase cases[] = {
        {0, 19, 0, 0},           // order 0 never rises above the initial 0: clock from song time 0
        {2, 6893, 2, 6893},      // first frame of order 2
        {2, 6912, 2, 6893},      // a second frame in the same order changes nothing
        {7, 39179, 7, 39179},    // a rise
        {5, 40000, 7, 39179},    // a jump back records nothing and keeps the clock
        {7, 41000, 7, 39179},    // nor does returning to the recorded order
        {9, 51676, 9, 51676},    // skipping an order still records
        {255, 99999, 255, 99999} // any index above the last
    };
    ResetSectionClock();
    for (const MarkCase& c : cases) {
        MarkSectionStartAt(c.order, c.time);
        EXPECT_EQ(sectionOrder, c.expectedOrder) << "order " << c.order << " at " << c.time;
        EXPECT_EQ(sectionStartTime, c.expectedStart) << "order " << c.order << " at " << c.time;
    }
}

TEST(SectionClock, ElapsedIsTheFrameTimeMinusTheStart) {
    ResetSectionClock();
    frameOrder = 0;
    frameTime = 19;
    EXPECT_EQ(SceneElapsed(), 19.0f); // orders 0-1 run on a clock that began at song time 0
    frameOrder = 9;
    frameTime = 51676;
    MarkSectionStart();
    EXPECT_EQ(SceneElapsed(), 0.0f);
    frameOrder = 10;
    frameTime = 60000;
    EXPECT_EQ(SceneElapsed(), 8324.0f);
    ResetSectionClock();
}

// The generator seeded with 1 gives 41, 18467, 6334, 26500, ...
struct RandomCase {
    float x;
    int skipped; // draws taken before the one RandomUpTo uses
    float expected;
};

TEST(RandomUpTo, DrawsOneValueModuloTheRoundedStepCount) {
    const RandomCase cases[] = {
        {1.2f, 0, 0.041f},  // 41 % 1200
        {0.21f, 1, 0.197f}, // 18467 % 210: truncating 209.99999 to 209 would give 0.075
        {10, 1, 8.467f},    // 18467 % 10000
        {0.3f, 2, 0.034f},  // 6334 % 300
        {0.001f, 3, 0.0f},  // a single step
        {2, 3, 0.5f},       // 26500 % 2000
    };
    for (const RandomCase& c : cases) {
        Srand(1);
        for (int i = 0; i < c.skipped; i++) Rand();
        unsigned before = RandState();
        EXPECT_FLOAT_EQ(RandomUpTo(c.x), c.expected) << "x " << c.x;
        SetRandState(before);
        Rand();
        unsigned afterOneDraw = RandState();
        SetRandState(before);
        RandomUpTo(c.x);
        EXPECT_EQ(RandState(), afterOneDraw) << "x " << c.x;
    }
}

TEST(RandomUpTo, BelowOneStepGivesZeroWithoutADraw) {
    Srand(1);
    EXPECT_EQ(RandomUpTo(0.0004f), 0.0f);
    EXPECT_EQ(RandomUpTo(0), 0.0f);
    EXPECT_EQ(RandState(), 1u);
}

// A whole run with the reference section times of the embedded song, through the real scenes:
// the rows that record their own start (orders 2, 9, 16, 17) do so inside the scene.
using TimelineRun = SceneFrames<64, 48>;

struct RunCase {
    int order;
    double time;
    int expectedOrder;
    float expectedStart;
};

TEST_F(TimelineRun, RecordsEverySectionStartOnItsFirstFrame) {
    const RunCase frames[] = {
        {0, 19, 0, 0},
        {2, 6893, 2, 6893},
        {3, 12000, 2, 6893},
        {7, 39179, 7, 39179},
        {9, 51676, 9, 51676},
        {10, 60000, 9, 51676},
        {12, 70000, 9, 51676},
        {14, 82233, 14, 82233},
        {16, 95167, 16, 95167},
        {16, 96000, 16, 95167},
        {17, 100749, 17, 100749},
        {18, 110000, 17, 100749},
        {20, 120122, 20, 120122},
        {21, 125724, 21, 125724},
        {24, 144678, 24, 144678},
        {25, 157155, 25, 157155},
        {26, 164258, 26, 164258},
        {27, 176319, 27, 176319},
        {28, 183194, 28, 183194},
        {30, 196981, 30, 196981},
        {32, 210749, 32, 210749},
        {35, 227975, 35, 227975},
        {43, 266000, 35, 227975},
    };
    ResetSectionClock();
    brightness = 1.0f;
    for (const RunCase& f : frames) {
        RunTimelineAt(f.order, f.time);
        EXPECT_EQ(frameOrder, f.order);
        EXPECT_EQ(frameTime, f.time);
        EXPECT_EQ(sectionOrder, f.expectedOrder) << "order " << f.order;
        EXPECT_EQ(sectionStartTime, f.expectedStart) << "order " << f.order;
    }
    EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
    ResetSectionClock();
}

// What a frame leaves for the next, with and without drawing it. The frames follow the piece on one section
// clock; each starts from values no scene writes, so one that keeps them (a held fade, a scene that writes
// nothing) shows.
TEST_F(TimelineRun, AdvancingLeavesWhatDrawingLeaves) {
    const double frames[][2] = {
        {0, 19},      {1, 5000},    {2, 6893},    {2, 10000},   {4, 25000},   {7, 39179},   {8, 47000},
        {9, 51676},   {9, 58000},   {10, 60000},  {11, 65000},  {12, 70000},  {13, 78000},  {14, 82233},
        {15, 90000},  {16, 95167},  {16, 100000}, {17, 100749}, {17, 114000}, {18, 107644}, {19, 115000},
        {20, 120122}, {20, 125000}, {21, 125724}, {21, 130000}, {22, 134824}, {22, 135500}, {23, 140000},
        {24, 144678}, {24, 150000}, {25, 157155}, {26, 164258}, {26, 170000}, {27, 176319}, {28, 183194},
        {30, 196981}, {32, 210749}, {33, 218000}, {35, 227975}, {40, 252000},
    };
    struct Carried {
        int order;
        float start, brightness, animTime, spinAngle, swayValue;
    };
    auto read = [] {
        return Carried{sectionOrder, sectionStartTime, brightness, animTime, spinAngle, swayValue};
    };
    auto write = [](const Carried& c) {
        sectionOrder = c.order;
        sectionStartTime = c.start;
        brightness = c.brightness;
        animTime = c.animTime;
        spinAngle = c.spinAngle;
        swayValue = c.swayValue;
    };
    Carried before = {0, 0.0f, 0.37f, -1.5f, -2.5f, -3.5f};
    for (const auto& f : frames) {
        int order = (int)f[0];
        write(before);
        RunTimelineAt(order, f[1]);
        Carried drawn = read();
        write(before);
        AdvanceTimeline(order, f[1]);
        Carried advanced = read();
        EXPECT_EQ(frameOrder, order);
        EXPECT_EQ(frameTime, f[1]);
        EXPECT_EQ(advanced.order, drawn.order) << "order " << order << " at " << f[1];
        EXPECT_EQ(advanced.start, drawn.start) << "order " << order << " at " << f[1];
        EXPECT_EQ(advanced.brightness, drawn.brightness) << "order " << order << " at " << f[1];
        EXPECT_EQ(advanced.animTime, drawn.animTime) << "order " << order << " at " << f[1];
        EXPECT_EQ(advanced.spinAngle, drawn.spinAngle) << "order " << order << " at " << f[1];
        EXPECT_EQ(advanced.swayValue, drawn.swayValue) << "order " << order << " at " << f[1];
        before.order = drawn.order;
        before.start = drawn.start;
    }
    ResetSectionClock();
    brightness = 1.0f;
}

// The vertices, colours, texture coordinates and bitmaps of one frame drawn at a song position, as
// OpenGL's feedback mode gives them, from the same carried values and generator state each time.
std::vector<float> FrameFeedback(int order, double time) {
    std::vector<float> feedback(1 << 22);
    sectionOrder = order;
    sectionStartTime = (float)time - 5000;
    brightness = 1.0f;
    animTime = spinAngle = swayValue = 0.0f;
    SetRandState(1);
    glFeedbackBuffer((GLsizei)feedback.size(), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glLoadIdentity();
    RunTimelineAt(order, time);
    GLint values = glRenderMode(GL_RENDER);
    if (values >= 0)
        feedback.resize((size_t)values); // a frame that filled the buffer is compared as far as it went
    return feedback;
}

// RunTimeline reads the song position at the start of the frame: before the music plays, its clock reads
// 0 at order 0, so the first frame is the title at song time 0. Nothing after that asks the music again,
// so a frame drawn at a position is the same whatever the music's clock says meanwhile.
TEST_F(TimelineRun, ReadsTheSongPositionOncePerFrame) {
    ResetSectionClock();
    frameOrder = 30;
    frameTime = 12345;
    RunTimeline();
    EXPECT_EQ(frameOrder, 0);
    EXPECT_EQ(frameTime, 0.0);
    EXPECT_EQ(SceneElapsed(), 0.0f);
    EXPECT_EQ(brightness, 2.0f);
    EXPECT_EQ(sectionOrder, 0);

    const double frames[][2] = {{0, 3000},    {7, 45000},   {9, 57676},   {10, 64000},
                                {16, 96000},  {20, 125000}, {24, 150000}, {27, 172000},
                                {28, 180000}, {30, 195000}, {32, 215000}, {36, 260000}};
    // The space craft's flames follow the tick count, which is held still here; each frame is drawn
    // once first, which settles the switches it leaves for the next.
    PlatformSetTickSource([] { return 123456u; });
    std::vector<std::vector<float>> stopped;
    for (const auto& f : frames) {
        FrameFeedback((int)f[0], f[1]);
        stopped.push_back(FrameFeedback((int)f[0], f[1]));
    }
    MusicSelectDevice(DeviceManual);
    ASSERT_NE(MusicInit(), nullptr);
    MusicStartAt(30);
    ASSERT_EQ(MusicPlay(), 1);
    ASSERT_GT(MusicTime(), 20000.0);
    for (size_t i = 0; i < std::size(frames); i++) {
        int order = (int)frames[i][0];
        FrameFeedback(order, frames[i][1]);
        EXPECT_GT(stopped[i].size(), 1000u) << "order " << order;
        EXPECT_TRUE(FrameFeedback(order, frames[i][1]) == stopped[i]) << "order " << order;
    }
    MusicStop();
    PlatformSetTickSource(nullptr);
    ResetSectionClock();
    brightness = 1.0f;
}

} // namespace
