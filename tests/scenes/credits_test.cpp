// The credits scene: the corridor offset, the fog, the credit windows and the state it leaves.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

TEST(CorridorOffset, StaysInZeroToTwentyWithTwentyKept) {
    struct Case {
        float e, offset;
    };
    const Case cases[] = {
        {0, 0},     {850, 10}, {1700, 20}, // e/85 = 20 stays 20
        {1785, 1},                         // 21 steps back one segment
        {3400, 20},                        // e/85 = 40 gives 20, not 0
        {5185, 1},                         // 61
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CorridorOffsetAt(c.e), c.offset) << "e " << c.e;
    float far = CorridorOffsetAt(1e12f); // no endless loop for any e
    EXPECT_GT(far, 0);
    EXPECT_LE(far, 20);
}

TEST(CreditsFog, ClearsHoldsAt100AndClosesAgain) {
    struct Case {
        float e, end;
    };
    const Case cases[] = {
        {0, 0},      {4000, 50},  {8000, 100}, {9600, 100}, // e/80 = 120 is not above 120
        {9680, 99},  {11200, 80},                           // the fog start reaches 0 at e/80 = 140
        {12000, 70},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CreditsFogEnd(c.e), c.end) << "e " << c.e;
}

TEST(CreditsTexts, OpenWindowsWithGaps) {
    struct Case {
        float e;
        int text;
    };
    const Case cases[] = {
        {2000, -1}, {2001, 0},  {4499, 0},  {4500, -1}, {4501, 1}, {6500, -1}, {6800, -1},  {7000, -1},
        {7001, 2},  {9000, -1}, {9050, -1}, {9100, -1}, {9101, 3}, {12499, 3}, {12500, -1}, {0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CreditsTextAt(c.e), c.text) << "e " << c.e;
}

// The program's size: text bitmaps are clipped to the window, not to the picture band.
const int frameWidth = 1024, frameHeight = 768;

class CreditsFrame : public SceneFrames<frameWidth, frameHeight> {
  protected:
    static void Draw(float e) {
        DrawInSection(215000.0, e, [] { DrawScene("credits", -1); });
    }
    // Where the first credits stand.
    static int WhiteUpperRight() { return CountWhiteUpperQuarter(1); }
};

// At e = 0 the fog ends at 0, so the corridor is wholly fogged to black and no credit is up.
TEST_F(CreditsFrame, FirstFrameIsBlack) {
    Draw(0);
    EXPECT_EQ(CountLitPixels(ReadFrame(frameWidth, frameHeight)), 0);
}

// The first credit stands in the upper right until e = 4500, where the window closes.
TEST_F(CreditsFrame, FirstCreditShowsInsideItsWindowOnly) {
    Draw(4499);
    int shown = WhiteUpperRight();
    Draw(4500);
    int closed = WhiteUpperRight();
    EXPECT_GT(shown - closed, 10);
}

// The walls reseed the generator and nothing else draws from it; the credits stay inside the band.
TEST_F(CreditsFrame, CorridorIsTheSameWhateverTheGeneratorHeldAndTextsStayInTheBand) {
    for (float e : {3000.0f, 10000.0f}) {
        SetRandState(1);
        Draw(e);
        std::vector<unsigned char> a = ReadFrame(frameWidth, frameHeight);
        SetRandState(987654321);
        Draw(e);
        EXPECT_EQ(CountDifferingPixels(a, ReadFrame(frameWidth, frameHeight)), 0) << "e " << e;
        EXPECT_EQ(CountLetterboxLitPixels(a, frameWidth, frameHeight), 0) << "e " << e;
    }
}

TEST_F(CreditsFrame, LeavesFogOffTextureGenerationOnAndBlendingAsTheTextLeftIt) {
    struct Case {
        float e;
        bool blend;
    };
    const Case cases[] = {{3000, true}, {6800, false}, {10000, true}};
    for (const Case& c : cases) {
        brightness = 0.5f;
        Draw(c.e);
        EXPECT_EQ(brightness, 1.0f);
        SCOPED_TRACE(testing::Message() << "e " << c.e);
        ExpectSwitches({c.blend, true, true, true, true, true});
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        GLfloat end = 0, start = 0;
        glGetFloatv(GL_FOG_END, &end);
        glGetFloatv(GL_FOG_START, &start);
        EXPECT_FLOAT_EQ(end, CreditsFogEnd(c.e));
        EXPECT_FLOAT_EQ(start, end - 80);
        GLint mode = 0, depth = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// Bricks outside the view are left out of the fast drawing's corridor walls: the same pictures at
// moments along the corridor, with the real textures.
class CreditsDrawing : public TexturedFrames {};

TEST_F(CreditsDrawing, FastDrawingLooksLikeThePlainOne) {
    // From 9,600 ms the fog's end closes in again; past 17,600 ms everything lies beyond it.
    for (float e : {1000.0f, 4000.0f, 9000.0f, 16000.0f, 18000.0f}) {
        Srand(7);
        DrawingComparison c = CompareDrawings(width, height, [&] {
            frameTime = 215000.0;
            sectionStartTime = (float)(frameTime - e);
            DrawScene("credits", -1);
        });
        SCOPED_TRACE(::testing::Message() << "e " << e);
        ExpectSameToTheEye(c);
    }
}

// Segments left out of the fast drawing leave the generator and the colour as drawing them would, also
// when fog hides every one.
TEST_F(CreditsDrawing, LeftOutSegmentsLeaveTheGeneratorAndColour) {
    for (float e : {4000.0f, 18000.0f}) {
        unsigned state[2];
        float colour[2][4];
        for (int plain = 0; plain < 2; plain++) {
            SetPlainDrawing(plain);
            Srand(7);
            RenderSceneFrame(34, 215000.0, width, height, [&] {
                sectionStartTime = (float)(frameTime - e);
                DrawScene("credits", -1);
            });
            state[plain] = RandState();
            glGetFloatv(GL_CURRENT_COLOR, colour[plain]);
        }
        SetPlainDrawing(0);
        SCOPED_TRACE(::testing::Message() << "e " << e);
        EXPECT_EQ(state[0], state[1]);
        for (int i = 0; i < 4; i++) EXPECT_EQ(colour[0][i], colour[1][i]);
    }
}

} // namespace
