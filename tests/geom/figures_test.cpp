/*
 * Checks the walking figure, the holed panel and the gate by recording the GL calls each one makes
 * and comparing vertices, colours, texture bindings and matrix balance with worked values. Each
 * test starts a record, draws, stops, then reads glRecord. The texture slots these tests fill are
 * set back to zero afterwards, and the gate test resets brightness to 1.
 */
#include <GL/gl.h>
#include <cmath>
#include <vector>

#include "base/runtime.h"
#include "geom/geom.h"
#include "tests/geom/gl_record.h"
#include "texgen/texgen.h"

namespace {

// Dividing an angle in degrees by this converts it to radians, for std::sin.
const double degree = 57.29577951308232;

// Keeps only the vertices sent inside GL_QUADS, in the order they were sent.
std::vector<RecordedVertex> QuadVertices() {
    std::vector<RecordedVertex> quads;
    for (const RecordedVertex& v : glRecord.vertices) {
        if (v.mode == GL_QUADS) quads.push_back(v);
    }
    return quads;
}

TEST_F(GeomTest, WalkingFigureFeet) {
    struct Case {
        float phase;
        double leftLift, rightLift;
    };
    // At phases 0 and 180 both feet are lifted 1. At 90 the left foot is down and the right is
    // lifted 3, and at 270 the reverse.
    const Case cases[] = {{0, 1, 1}, {90, 0, 3}, {270, 3, 0}, {180, 1, 1}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawWalkingFigure(0, 0, 0, 0, 0, 0, c.phase, 0);
        StopGlRecord();
        std::vector<RecordedVertex> quads = QuadVertices();
        // Each leg: foot, shin, thigh, hip and four toe cones, 8 quads each.
        const RecordedVertex& leftFoot = quads[0];
        // The right leg begins after the left leg's 8 frustums × 8 quads × 4 vertices = 256
        // vertices.
        const RecordedVertex& rightFoot = quads[8 * 32];
        EXPECT_NEAR(leftFoot.eye[1], c.leftLift, 1e-5) << c.phase;
        EXPECT_NEAR(rightFoot.eye[1], c.rightLift, 1e-5) << c.phase;
        EXPECT_NEAR(leftFoot.eye[0], -1, 1e-5);
        EXPECT_NEAR(rightFoot.eye[0], 1, 1e-5);
        // Strides: the foot circle (radius 0.65, first vertex at angle 0) around z = s.
        EXPECT_NEAR(leftFoot.eye[2], 3 * std::sin((90 - c.phase) / degree) + 0.65, 1e-5);
        EXPECT_NEAR(rightFoot.eye[2], 3 * std::sin((290 - c.phase) / degree) + 0.65, 1e-5);
        // Depth 0 means pushes and pops balance; lowest 0 means the figure never pops below the
        // matrix it was given.
        EXPECT_EQ(glRecord.depth, 0);
        EXPECT_EQ(glRecord.lowest, 0);
    }
}

TEST_F(GeomTest, WalkingFigureHeadEyesAndColour) {
    // Starting from white lets the test tell the figure's own colours, and the colour it leaves,
    // apart from the caller's.
    glColor3f(1, 1, 1);
    StartGlRecord();
    DrawWalkingFigure(5, 0, -3, 0, 0, 0, 0, 0);
    StopGlRecord();
    std::vector<RecordedVertex> quads = QuadVertices();
    // Legs 2 x 8 frustums, arms 2 x 10, head sphere 144 quads, three head cones, two eyes.
    ASSERT_EQ(quads.size(), 4u * (16 * 8 + 20 * 8 + 144 + 3 * 8 + 2 * 144));
    // 48 triangle vertices, that is 16 triangles.
    EXPECT_EQ(RecordedCount(GL_TRIANGLES), 8 * 6);
    const RecordedVertex& lastEye = quads.back();
    EXPECT_LT(lastEye.colour[1], 1e-6);
    // The figure stands at x = 5, so the last eye must lie within 0.5 of x = 3.5.
    EXPECT_NEAR(lastEye.eye[0], 5 - 1.5, 0.5 + 1e-5);
    // Quad 300 lies past the 288 leg and arm quads, inside the head sphere, which keeps full red.
    EXPECT_FLOAT_EQ(quads[4 * 300].colour[0], 1);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_LT(colour[0] + colour[1] + colour[2], 1e-6);
}

TEST_F(GeomTest, HoledPanelArcs) {
    // Slots 6 and 10 are the last two arguments of DrawHoledPanel. The rim must bind 601 and the
    // faces 610.
    textureTable[6] = 601;
    textureTable[10] = 610;
    struct Case {
        unsigned char arc;
        int pieces;
        float firstAngle;
    };
    // Arc 0 is the full turn of 20 pieces of 18 degrees. Arcs 1 and 2 are half turns starting at
    // -90 and 90, and arc 3 draws nothing.
    const Case cases[] = {{0, 20, 0}, {1, 10, -90}, {2, 10, 90}, {3, 0, 0}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawHoledPanel(1, 2, 3, 10, 20, 4, 0.5f, 0.5f, 24, c.arc, 6, 10);
        StopGlRecord();
        EXPECT_EQ(RecordedCount(GL_QUADS), 12 * c.pieces) << int(c.arc);
        EXPECT_EQ(RecordedCalls(callPushMatrix), 1);
        EXPECT_EQ(RecordedCalls(callTranslate), 1);
        EXPECT_EQ(glRecord.depth, 0);
        if (!c.pieces) continue;
        // Rim: E(theta2) at the front with the half angle as second texture coordinate.
        const RecordedVertex* rim = glRecord.vertices.data();
        float theta2 = c.firstAngle + 18;
        // For arc 0, theta2 = 18, so x = 2.5 sin 18 ≈ 0.773, the opening half-width 5 scaled by
        // 0.5.
        EXPECT_NEAR(rim[0].local[0], 0.5 * 5 * std::sin(theta2 / degree), 1e-5);
        EXPECT_NEAR(rim[0].local[1], 0.5 * 10 * std::cos(theta2 / degree), 1e-5);
        EXPECT_FLOAT_EQ(rim[0].local[2], 2);
        EXPECT_FLOAT_EQ(rim[0].tex[1], 0.5f * theta2);
        EXPECT_FLOAT_EQ(rim[2].tex[1], 0.5f * c.firstAngle);
        EXPECT_EQ(rim[0].texture, 601u);
        // Each piece sends 12 vertices; from vertex 4 on they belong to the front face.
        EXPECT_EQ(rim[4].texture, 610u);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // The face texture stays bound after the call.
        EXPECT_EQ(bound, 610);
    }
    // The outer point sticks in the corner: at 36 degrees (10 sin 36, 20 cos 36) clamps to (5, 10).
    StartGlRecord();
    DrawHoledPanel(0, 0, 0, 10, 20, 4, 1, 1, 0, 0, 6, 10);
    StopGlRecord();
    // Piece 1 starts at vertex 12, and its front face at offset 4 within the piece.
    const RecordedVertex* face = &glRecord.vertices[12 + 4]; // second piece, front face
    EXPECT_FLOAT_EQ(face[0].local[0], 5);
    EXPECT_FLOAT_EQ(face[0].local[1], 10);
    EXPECT_FLOAT_EQ(face[0].tex[0], 0.5f);
    EXPECT_FLOAT_EQ(face[0].tex[1], 0.5f);
    textureTable[6] = textureTable[10] = 0;
}

TEST_F(GeomTest, HoledPanelWithoutOpeningFansFromTheCentre) {
    StartGlRecord();
    // With a zero opening, every inner point collapses to the centre; 20 pieces of 12 vertices
    // each.
    DrawHoledPanel(0, 0, 0, 8, 8, 1, 0, 0, 0, 0, 0, 0);
    StopGlRecord();
    ASSERT_EQ(glRecord.vertices.size(), 20u * 12);
    for (int piece = 0; piece < 20; piece++) {
        const RecordedVertex* v = &glRecord.vertices[piece * 12];
        for (int i = 0; i < 4; i++) EXPECT_NEAR(std::hypot(v[i].local[0], v[i].local[1]), 0, 1e-6);
        EXPECT_NEAR(std::hypot(v[6].local[0], v[6].local[1]), 0, 1e-6); // front face: E(theta)
        EXPECT_NEAR(std::hypot(v[7].local[0], v[7].local[1]), 0, 1e-6);
    }
}

TEST_F(GeomTest, GateStateAndParts) {
    // Slot n holds 700 + n, so each recorded bind shows which slot argument a part used.
    for (int slot = 0; slot < 7; slot++) textureTable[slot] = 700 + slot;
    struct Case {
        bool blendBefore;
        float brightness;
    };
    const Case cases[] = {{true, 1}, {false, 0.5f}};
    for (const Case& c : cases) {
        // Trying both blend states shows DrawGate leaves blending off whatever it found.
        c.blendBefore ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        brightness = c.brightness;
        StartGlRecord();
        DrawGate(1, 2, 3, 30, 0, 1, 2, 3, 4, 5, 6);
        StopGlRecord();
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // The leftover colour is the panel's base grey times brightness, for example 0.05 × 0.5 =
        // 0.025.
        EXPECT_FLOAT_EQ(colour[0], 0.05f * c.brightness);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 705);
        EXPECT_EQ(glRecord.depth, 0);
        EXPECT_EQ(glRecord.lowest, 0);
        // Posts and lintel 18, ring 96, cones 48, wheel 540, chain 512, bar 12, panel 2.
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * 1228);
        // Bind order: posts, ring, cones, wheel, chain, bar, panel.
        std::vector<unsigned> binds;
        for (const RecordedCall& call : glRecord.calls) {
            if (call.kind == callBindTexture) binds.push_back(call.value);
        }
        EXPECT_EQ(binds, (std::vector<unsigned>{700, 703, 704, 701, 702, 706, 705}));
        // The panel darkens from the top (0.8) to the base (0.05).
        const RecordedVertex* panel = &glRecord.vertices[glRecord.vertices.size() - 8];
        EXPECT_FLOAT_EQ(panel[0].colour[0], 0.8f * c.brightness);
        EXPECT_FLOAT_EQ(panel[2].colour[0], 0.05f * c.brightness);
        EXPECT_FLOAT_EQ(panel[0].local[2], 0.15f);
        EXPECT_FLOAT_EQ(panel[4].local[2], -0.15f);
    }
    for (int slot = 0; slot < 7; slot++) textureTable[slot] = 0;
    brightness = 1;
    // Slots past the table bind the default texture rather than reading past it.
    StartGlRecord();
    // The only thing checked here is that GL reports no error.
    DrawGate(0, 0, 0, 0, 200, 200, 200, 200, 200, 200, 200);
    StopGlRecord();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace
