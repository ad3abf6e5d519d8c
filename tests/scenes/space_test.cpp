// The space scene: the late tilt, the flame flicker and shells, and the state the scene leaves.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <cmath>
#include <gtest/gtest.h>

#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"

namespace {

// The frame size of the fixture that the two frame tests below use.
const int frameWidth = 160;
const int frameHeight = 120;

// The tilt is measured in degrees, one degree per 200 ms after 3000 ms, and its sine is returned.
// For e = 3000 + 18000 that is 90 degrees, so the angle is sin(90°) = 1.
TEST(SpaceValues, ExtraTiltOnlyAfterThreeSeconds) {
    struct Case {
        float e;
        int tilts;
        float angle;
    };
    const Case cases[] = {
        {0, 0, 0},
        {3000, 0, 0}, // left out at exactly 3000, not applied with a zero angle
        {3001, 1, (float)sin(1 / 200.0 / 57.29577951308232)},
        {3000 + 200 * 90 * 1.0f, 1, (float)sin(90 / 57.29577951308232)},
    };
    for (const Case& c : cases) {
        float angle = -1;
        EXPECT_EQ(SpaceExtraTilt(c.e, &angle), c.tilts) << "e " << c.e;
        if (c.tilts) {
            EXPECT_FLOAT_EQ(angle, c.angle) << "e " << c.e;
        }
    }
}

// The width is 2 + sin(ticks / 10 degrees, converted to radians, plus the offset) / 3. At 900
// ticks that is 90 degrees, so the width is 2 + 1/3. At the largest tick count, ticks / 10 is
// 429496729.
TEST(SpaceValues, FlameWidthFollowsTheTickCountInTenMillisecondSteps) {
    struct Case {
        unsigned ticks;
        float offset;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 2.0f},
        {9, 0, 2.0f}, // 9 / 10 is 0 in unsigned arithmetic
        {900, 0, (float)(2 + sin(90 / 57.29577951308232) / 3)},
        {909, 0, (float)(2 + sin(90 / 57.29577951308232) / 3)},
        {0, 90, (float)(2 + sin(90.0) / 3)}, // the offset is radians, added after the conversion
        {4294967295u, 30, (float)(2 + sin(429496729 / 57.29577951308232 + 30) / 3)},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CraftFlameWidth(c.ticks, c.offset), c.expected) << c.ticks;
}

using SpaceFrames = SceneFrames<frameWidth, frameHeight>;

// Polygons a drawing call sends through the pipeline, counted in feedback mode with nothing clipped
// and nothing culled.
int CountPolygons(void (*draw)()) {
    // Static storage keeps these million floats off the stack. Its length is the limit handed to
    // glFeedbackBuffer.
    static GLfloat buffer[1 << 20];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With an identity projection the view volume spans -1 to 1. The scale brings coordinates of
    // up to 100 units inside it, so nothing is clipped.
    glScalef(0.01f, 0.01f, 0.01f);
    glDisable(GL_CULL_FACE);
    glFeedbackBuffer(sizeof buffer / sizeof buffer[0], GL_3D, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written. If the count is negative, the
    // loop below does not run and 0 polygons are counted.
    int values = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    int polygons = 0;
    // Tokens are walked one at a time. In GL_3D each vertex is three floats, so a triangle takes 1
    // + 1 + 9 = 11 values.
    for (int i = 0; i < values;) {
        int token = (int)buffer[i++];
        if (token == GL_POLYGON_TOKEN) {
            int n = (int)buffer[i++];
            i += 3 * n;
            polygons++;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            // These tokens carry one vertex, while line tokens carry two vertices and a
            // pass-through token carries one value.
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        }
    }
    return polygons;
}

TEST_F(SpaceFrames, FlameHasEighteenShellsAndSkipsAZeroSliceCount) {
    struct Case {
        void (*draw)();
        int polygons;
    };
    // 18 shells of 8 pieces, each piece 4 quads at 4 slices, each quad fed back as two triangles;
    // 260 is taken modulo 256.
    const Case cases[] = {
        {[] { DrawCraftFlame(0, 0, 0, 0, 0, 0, 2, 2.4f, 4); }, 18 * 8 * 4 * 2},
        {[] { DrawCraftFlame(0, 0, 0, 0, 0, 0, 2, 2.4f, 260); }, 18 * 8 * 4 * 2},
        {[] { DrawCraftFlame(0, 0, 0, 0, 0, 0, 2, 2.4f, 256); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CountPolygons(c.draw), c.polygons);
    // After all three cases, the modelview stack is back at one matrix, blending is off and
    // texturing is on.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// Frames are drawn at 0, at exactly the 3000 ms tilt threshold, and well past it.
TEST_F(SpaceFrames, LeavesBlendingOffAndTexturingOn) {
    sectionOrder = 7;
    for (double e : {0.0, 3000.0, 12000.0}) {
        sectionStartTime = 40000;
        frameOrder = 7;
        frameTime = 40000 + e;
        // Brightness 0.3 and texture generation S are set before each frame so the checks show the
        // scene writes brightness 1 and turns generation off.
        brightness = 0.3f;
        glEnable(GL_TEXTURE_GEN_S);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        DrawScene("space", -1);
        EXPECT_EQ(brightness, 1.0f);
        std::vector<unsigned char> frame = ReadFrame(frameWidth, frameHeight);
        EXPECT_GT(CountLitPixels(frame), 0) << "e " << e;
        EXPECT_EQ(CountLetterboxLitPixels(frame, frameWidth, frameHeight), 0) << "e " << e;
        ExpectSwitches({.blend = false,
                        .textureGenS = false,
                        .textureGenT = false,
                        .cullFace = true,
                        .depthTest = true,
                        .texture2d = true});
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
    }
    // Any GL error raised during the three frames would still be pending here.
    EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
}

} // namespace
