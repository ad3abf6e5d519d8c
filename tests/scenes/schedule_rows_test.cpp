// Every row of the schedule drawn through the timeline at the middle of its time, as the frame driver
// draws it: lit, nothing outside the picture band, and the state it leaves for the next frame.
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cstring>
#include <gtest/gtest.h>

#include "base/platform.h"
#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"
#include "tests/support/song_times.h"

namespace {

// What a row leaves at the middle of its time; one entry per row of the schedule.
struct RowCase {
    const char* row;   // as ScheduleRowName gives it
    GlSwitches left;   // the switches the scene leaves
    int textureMatrix; // 1: the texture matrix is left selected (nothing after it uses the stack)
    int reseeds;       // 1: every generator draw follows a seeding in the scene, so the picture does
                       // not depend on what the generator held
};

// Blending, texture generation S and T, culling, depth test, texturing.
const GlSwitches plain = {false, false, false, true, true, true};

const RowCase rowCases[] = {
    {"title", {true, true, false, true, true, true}, 0, 0}, // the central tuft continues the last seeding
    {"space", plain, 0, 1},
    {"tower.0", plain, 0, 1},
    {"wheel", {true, true, false, true, true, true}, 0, 1},
    {"tower.1", plain, 0, 1},
    {"tower.2", plain, 0, 1},
    {"bubble.0", {true, true, true, true, true, true}, 0, 1},
    {"bubble.1", {true, true, true, true, true, true}, 0, 1},
    {"bubble.2", {true, true, true, true, true, true}, 0, 1},
    {"terrain.1", plain, 1, 1},
    {"terrain.0", plain, 1, 1},
    {"wall.0", plain, 0, 1},
    {"wall.1", plain, 0, 1},
    {"wall.2", plain, 0, 0},   // the first tree of the grove, and so the mirrored gate's colour, follow it
    {"walker.2", plain, 0, 0}, // the first tree's place follows the generator
    {"walker.0", plain, 0, 0},
    {"closing.0", plain, 0, 1},
    {"credits", {true, true, true, true, true, true}, 0, 1}, // a credit is up: blending as the text left it
    {"closing.1", {true, true, true, true, false, true}, 0, 1}, // the greetings: no depth test
};

const RowCase* FindRowCase(const std::string& name) {
    for (const RowCase& c : rowCases) {
        if (name == c.row) return &c;
    }
    return nullptr;
}

// The program's size: text bitmaps are clipped to the window, not to the picture band, so only at the
// real size does the letterbox check mean anything. The space craft's flames follow the tick count,
// which is held still.
class ScheduleRows : public SceneFrames<1024, 768>, public ::testing::WithParamInterface<int> {
  protected:
    static const int width = 1024, height = 768;

    void SetUp() override {
        PlatformSetTickSource([] { return 123456u; });
    }
    void TearDown() override {
        PlatformSetTickSource(nullptr);
        SceneFrames::TearDown();
    }

    // The row at a song time with the section clock a live run has there and a given generator state.
    static std::vector<unsigned char> Draw(double time, unsigned randState) {
        int order = OrderAtMs(time);
        SetLiveSectionClock(order);
        SetRandState(randState);
        glMatrixMode(GL_MODELVIEW);
        return RenderSceneFrame(order, time, width, height, [&] { RunTimelineAt(order, time); });
    }
};

TEST_P(ScheduleRows, MiddleIsLitInTheBandAndLeavesAWorkingState) {
    if (!HaveOrderTimes()) GTEST_SKIP() << "built without the composer: no song to time the rows by";
    const ScheduleRow& row = ScheduleRowAt(GetParam());
    std::string name = ScheduleRowName(row);
    const RowCase* c = FindRowCase(name);
    ASSERT_NE(c, nullptr) << "no case for the row " << name;
    SCOPED_TRACE(name);
    double time = RowMiddleMs(row);
    std::vector<unsigned char> frame = Draw(time, 1);
    EXPECT_GT(CountLitPixels(frame), 0);
    EXPECT_EQ(CountLetterboxLitPixels(frame, width, height), 0);
    ExpectSwitches(c->left);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    GLint mode = 0, modelDepth = 0, textureDepth = 0, depthFunc = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelDepth);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &textureDepth);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(mode, c->textureMatrix ? GL_TEXTURE : GL_MODELVIEW);
    EXPECT_EQ(modelDepth, 1);
    EXPECT_EQ(textureDepth, 1);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    if (c->reseeds) {
        EXPECT_EQ(CountDifferingPixels(frame, Draw(time, 987654321)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ScheduleRows, ::testing::Range(0, ScheduleRowCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = ScheduleRowName(ScheduleRowAt(info.param));
                             for (char& ch : name) ch = ch == '.' ? '_' : ch;
                             return name + "_orders_" + std::to_string(ScheduleRowAt(info.param).firstOrder);
                         });

} // namespace
