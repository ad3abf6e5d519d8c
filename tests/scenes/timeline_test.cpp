// The schedule, the section clock and RandomUpTo.
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <climits>
#include <gtest/gtest.h>

#include "base/platform.h"
#include "base/runtime.h"
#include "music/music.h"
#include "tests/scenes/scene_frames.h"
#include "tests/support/song_times.h"

namespace {

void ResetSectionClock() {
    sectionOrder = 0;
    sectionStartTime = 0.0f;
}

struct ScheduleCase {
    int order;
    const char* scene;
    int variant;
    int startsSection;
};

const ScheduleCase scheduleCases[] = {
    {0, "title", -1, 0},   {1, "title", -1, 0},   {2, "title", -1, 1},    {3, "title", -1, 1},
    {4, "title", -1, 0},   {6, "title", -1, 0},   {7, "space", -1, 1},    {8, "space", -1, 1},
    {9, "tower", 0, 1},    {10, "wheel", 1, 0},   {11, "wheel", 1, 0},    {12, "tower", 1, 0},
    {13, "tower", 1, 0},   {14, "tower", 2, 1},   {15, "tower", 2, 1},    {16, "bubble", 0, 1},
    {17, "bubble", 1, 1},  {18, "bubble", 2, 0},  {19, "bubble", 2, 0},   {20, "terrain", 1, 1},
    {21, "terrain", 0, 1}, {23, "terrain", 0, 1}, {24, "wall", 0, 1},     {25, "wall", 1, 1},
    {26, "wall", 2, 1},    {27, "walker", 2, 1},  {28, "walker", 0, 1},   {29, "walker", 0, 1},
    {30, "closing", 0, 1}, {31, "closing", 0, 1}, {32, "credits", -1, 1}, {34, "credits", -1, 1},
    {35, "closing", 1, 1}, {36, "closing", 1, 1}, {50, "closing", 1, 1},  {255, "closing", 1, 1},
};

TEST(Schedule, PicksSceneVariantAndMarkByOrder) {
    for (const ScheduleCase& c : scheduleCases) {
        const ScheduleRow& row = FindScheduleRow(c.order);
        EXPECT_STREQ(row.scene->name, c.scene) << "order " << c.order;
        EXPECT_EQ(row.scene, FindScene(c.scene)) << "order " << c.order;
        EXPECT_EQ(row.variant, c.variant) << "order " << c.order;
        EXPECT_EQ(row.startsSection, c.startsSection) << "order " << c.order;
    }
    EXPECT_EQ(FindScene("nowhere"), nullptr);
}

// The rows follow one another from order 0 without a gap, and the last runs to the end of any song.
TEST(Schedule, RowsCoverEveryOrderInTurnAndHaveNamesOfTheirOwn) {
    ASSERT_GT(ScheduleRowCount(), 0);
    EXPECT_EQ(ScheduleRowAt(0).firstOrder, 0);
    for (int i = 0; i < ScheduleRowCount(); i++) {
        const ScheduleRow& row = ScheduleRowAt(i);
        EXPECT_LE(row.firstOrder, row.lastOrder) << "row " << i;
        if (i > 0) {
            EXPECT_EQ(row.firstOrder, ScheduleRowAt(i - 1).lastOrder + 1) << "row " << i;
        }
        EXPECT_EQ(&FindScheduleRow(row.firstOrder), &row) << "row " << i;
        for (int j = 0; j < i; j++) {
            const ScheduleRow& other = ScheduleRowAt(j);
            if (other.scene != row.scene || other.variant != row.variant) {
                EXPECT_NE(ScheduleRowName(other), ScheduleRowName(row)) << "rows " << j << " and " << i;
            }
        }
    }
    EXPECT_EQ(ScheduleRowAt(ScheduleRowCount() - 1).lastOrder, INT_MAX);
    EXPECT_EQ(ScheduleRowName(FindScheduleRow(9)), "tower.0");
    EXPECT_EQ(ScheduleRowName(FindScheduleRow(10)), "wheel"); // drawn in one variant only
    EXPECT_EQ(ScheduleRowName(FindScheduleRow(0)), "title");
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
        EXPECT_EQ(SectionFirstOrder(order), sectionStartOf[order]) << "order " << order;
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
        {2, 7000, 2, 7000},      // first frame of order 2
        {2, 7019, 2, 7000},      // a second frame in the same order changes nothing
        {7, 39000, 7, 39000},    // a rise
        {5, 40000, 7, 39000},    // a jump back records nothing and keeps the clock
        {7, 41000, 7, 39000},    // nor does returning to the recorded order
        {9, 52000, 9, 52000},    // skipping an order still records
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
    frameTime = 52000;
    MarkSectionStart();
    EXPECT_EQ(SceneElapsed(), 0.0f);
    frameOrder = 10;
    frameTime = 60000;
    EXPECT_EQ(SceneElapsed(), 8000.0f);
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

// A whole run on the song's own order times, through the real scenes: each row that starts a section
// records it on its first frame, before its scene reads the clock.
class TimelineRun : public SceneFrames<64, 48> {
  protected:
    void SetUp() override {
        if (!HaveOrderTimes()) GTEST_SKIP() << "built without the composer: no song to time the sections by";
    }
};

struct RunCase {
    int order;
    double after; // ms after the order is first heard
    int expectedOrder;
};

TEST_F(TimelineRun, RecordsEverySectionStartOnItsFirstFrame) {
    const RunCase frames[] = {
        {0, 0, 0},    {2, 0, 2},   {3, 5000, 2}, {7, 0, 7},     {9, 0, 9},       {10, 1430, 9},
        {12, 244, 9}, {14, 0, 14}, {16, 0, 16},  {16, 833, 16}, {17, 0, 17},     {18, 2356, 17},
        {20, 0, 20},  {21, 0, 21}, {24, 0, 24},  {25, 0, 25},   {26, 0, 26},     {27, 0, 27},
        {28, 0, 28},  {30, 0, 30}, {32, 0, 32},  {35, 0, 35},   {43, 11455, 35},
    };
    ResetSectionClock();
    brightness = 1.0f;
    for (const RunCase& f : frames) {
        double time = OrderStartMs(f.order) + f.after;
        RunTimelineAt(f.order, time);
        EXPECT_EQ(frameOrder, f.order);
        EXPECT_EQ(frameTime, time);
        EXPECT_EQ(sectionOrder, f.expectedOrder) << "order " << f.order;
        // The clock of orders 0 and 1 began at song time 0, before order 0 is heard.
        float start = f.expectedOrder == 0 ? 0.0f : (float)OrderStartMs(f.expectedOrder);
        EXPECT_EQ(sectionStartTime, start) << "order " << f.order;
    }
    EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
    ResetSectionClock();
}

// What a frame leaves for the next, with and without drawing it. The frames follow the piece on one section
// clock, each at a time into its section, held fades among them; each starts from values no scene writes, so
// one that keeps them (a held fade, a scene that writes nothing) shows.
TEST_F(TimelineRun, AdvancingLeavesWhatDrawingLeaves) {
    const double frames[][2] = {
        {0, 19},    {1, 5000},  {2, 0},      {2, 3107},   {4, 18107},  {7, 0},     {8, 7821},  {9, 0},
        {9, 6324},  {10, 8324}, {11, 13324}, {12, 18324}, {13, 26324}, {14, 0},    {15, 7767}, {16, 0},
        {16, 4833}, {17, 0},    {17, 13251}, {18, 6895},  {19, 14251}, {20, 0},    {20, 4878}, {21, 0},
        {21, 4276}, {22, 9100}, {22, 9776},  {23, 14276}, {24, 0},     {24, 5322}, {25, 0},    {26, 0},
        {26, 5742}, {27, 0},    {28, 0},     {30, 0},     {32, 0},     {33, 7251}, {35, 0},    {40, 24025},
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
        double time = SectionStartMs(order) + f[1];
        write(before);
        RunTimelineAt(order, time);
        Carried drawn = read();
        write(before);
        AdvanceTimeline(order, time);
        Carried advanced = read();
        EXPECT_EQ(frameOrder, order);
        EXPECT_EQ(frameTime, time);
        EXPECT_EQ(advanced.order, drawn.order) << "order " << order << " at " << time;
        EXPECT_EQ(advanced.start, drawn.start) << "order " << order << " at " << time;
        EXPECT_EQ(advanced.brightness, drawn.brightness) << "order " << order << " at " << time;
        EXPECT_EQ(advanced.animTime, drawn.animTime) << "order " << order << " at " << time;
        EXPECT_EQ(advanced.spinAngle, drawn.spinAngle) << "order " << order << " at " << time;
        EXPECT_EQ(advanced.swayValue, drawn.swayValue) << "order " << order << " at " << time;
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
