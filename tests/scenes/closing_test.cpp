// The closing scene: the camera travel, the text windows and the state it leaves.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

TEST(ClosingTravel, GlidesAndStopsAt47) {
    struct Case {
        float e, v;
    };
    const Case cases[] = {{0, 0}, {5500, 10}, {25850, 47}, {25851, 47}, {40000, 47}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ClosingTravel(c.e), c.v) << "e " << c.e;
}

TEST(ClosingTexts, GreetingsAfter32AndTheEndAfter40StepsOf550) {
    struct Case {
        float e;
        int stage;
    };
    const Case cases[] = {
        {0, 0}, {17600, 0}, {17601, 1}, {22000, 1}, {22001, 2}, {39000, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(ClosingTextStage(c.e), c.stage) << "e " << c.e;
}

// The program's size: text bitmaps are clipped to the window, not to the picture band, so only at the
// real size does the letterbox check mean anything.
const int frameWidth = 1024, frameHeight = 768;

class ClosingFrame : public SceneFrames<frameWidth, frameHeight> {
  protected:
    static void Draw(int variant, float e) {
        DrawInSection(240000.0, e, [&] { DrawScene("closing", variant); });
    }
    // Where the greetings stand.
    static int WhiteUpperLeft() { return CountWhiteUpperQuarter(0); }
};

// At e/550 exactly 32 nothing is printed; one millisecond later the greetings are up.
TEST_F(ClosingFrame, GreetingsAppearJustAfter32StepsOf550) {
    Draw(1, 17600);
    int before = WhiteUpperLeft();
    Draw(1, 17601);
    EXPECT_GT(WhiteUpperLeft() - before, 20);
}

// Every generator draw follows a seeding inside the scene, so the island, the planet's rings and the
// motes do not depend on what ran before; the texts stay inside the picture band.
TEST_F(ClosingFrame, IslandIsTheSameWhateverTheGeneratorHeldAndTextsStayInTheBand) {
    SetRandState(1);
    Draw(1, 23000);
    std::vector<unsigned char> a = ReadFrame(frameWidth, frameHeight);
    SetRandState(987654321);
    Draw(1, 23000);
    std::vector<unsigned char> b = ReadFrame(frameWidth, frameHeight);
    EXPECT_EQ(CountDifferingPixels(a, b), 0);
    EXPECT_EQ(CountLetterboxLitPixels(a, frameWidth, frameHeight), 0);
}

// The texts switch texture generation on, leave the depth test off and blending on (the last line
// prints with flag 0); without them the island's body leaves blending off and the depth test on.
TEST_F(ClosingFrame, LeavesTheStateOfItsTexts) {
    struct Case {
        int variant;
        float e;
        bool texts;
    };
    const Case cases[] = {
        {0, 10000, false}, {1, 17600, false}, {1, 20000, true}, {1, 23000, true}, {0, 23000, false}};
    for (const Case& c : cases) {
        brightness = 0.3f;
        Draw(c.variant, c.e);
        EXPECT_EQ(brightness, 1.0f);
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " e " << c.e);
        ExpectSwitches({c.texts, c.texts, c.texts, true, !c.texts, true});
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

} // namespace
