#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <functional>
#include <iterator>

#include "base/runtime.h"
#include "geom/geom.h"
#include "tests/geom/gl_record.h"

namespace {

struct QuadCountCase {
    float slices;
    unsigned rings;
    int quads;
};

TEST_F(GeomTest, CylinderPieceCounts) {
    // Steps that do not divide 360 in single precision add an overlapping last piece.
    const QuadCountCase cases[] = {
        {12, 3, 36}, {7, 1, 8},   {11, 1, 12}, {3, 1, 3},   {5, 1, 5},    {6, 1, 6},
        {9, 1, 9},   {10, 1, 10}, {12, 1, 12}, {13, 1, 13}, {16, 1, 16},  {18, 1, 18},
        {20, 1, 20}, {24, 1, 24}, {12, 0, 0},  {1, 2, 2},   {0.5f, 1, 1},
    };
    for (const QuadCountCase& c : cases) {
        StartGlRecord();
        DrawCylinder(0, 0, 0, 1, c.slices, c.rings, 1);
        StopGlRecord();
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * c.quads) << "slices " << c.slices << " rings " << c.rings;
        EXPECT_EQ(glRecord.openBegins, 0);
    }
}

TEST_F(GeomTest, CylinderVerticesAndTexture) {
    StartGlRecord();
    DrawCylinder(1, 2, 3, 2, 4, 2, 0.5f);
    StopGlRecord();
    ASSERT_EQ(glRecord.vertices.size(), 32u);
    // Second ring, second piece: from 90 to 180 degrees, k = 1.
    const RecordedVertex* q = &glRecord.vertices[4 * 5];
    const float expected[4][5] = {
        {3, 2.5f, 3, 0.25f, 0.5f}, {1, 2.5f, 1, 0.5f, 0.5f}, {1, 3, 1, 0.5f, 1}, {3, 3, 3, 0.25f, 1}};
    for (int v = 0; v < 4; v++) {
        EXPECT_NEAR(q[v].local[0], expected[v][0], 1e-5);
        EXPECT_NEAR(q[v].local[1], expected[v][1], 1e-6);
        EXPECT_NEAR(q[v].local[2], expected[v][2], 1e-5);
        EXPECT_FLOAT_EQ(q[v].tex[0], expected[v][3]);
        EXPECT_FLOAT_EQ(q[v].tex[1], expected[v][4]);
    }
}

// Every ring meets the same slice edges, each at the sine and cosine of its own angle, whether the turn
// fits the table of edges worked out once (24 slices) or not (300, each worked out where it is met).
TEST_F(GeomTest, CylinderRingsShareTheirSliceEdges) {
    for (float slices : {24.0f, 300.0f}) {
        StartGlRecord();
        DrawCylinder(1, 0, 2, 3, slices, 3, 1);
        StopGlRecord();
        int perRing = 4 * (int)slices;
        ASSERT_EQ((int)glRecord.vertices.size(), 3 * perRing) << slices;
        const RecordedVertex* v = glRecord.vertices.data();
        float step = 360 / slices, a = 0;
        for (int q = 0; q < (int)slices; q++) {
            float b = a + step;
            const RecordedVertex& far = v[4 * q + 1]; // the base vertex at the slice's far edge
            EXPECT_FLOAT_EQ(far.local[0], 1 + 3 * std::sin(Radians(b))) << slices << " slice " << q;
            EXPECT_FLOAT_EQ(far.local[2], 2 + 3 * std::cos(Radians(b))) << slices << " slice " << q;
            a = b;
        }
        for (int i = perRing; i < 3 * perRing; i++) {
            EXPECT_EQ(v[i].local[0], v[i % perRing].local[0]) << slices << " vertex " << i;
            EXPECT_EQ(v[i].local[2], v[i % perRing].local[2]) << slices << " vertex " << i;
        }
    }
}

TEST_F(GeomTest, FrustumSlicesAndTextureModes) {
    struct Case {
        unsigned char slices, texMode;
        int quads;
        float lastTexU; // first texture coordinate of the last quad's first vertex (mode 0: 2a/360)
    };
    const Case cases[] = {{7, 0, 8, 2 * 357 / 360.0f},
                          {8, 0, 8, 2 * 315 / 360.0f},
                          {4, 0, 4, 1.5f},
                          {8, 3, 0, 0},
                          {0, 0, 0, 0},
                          {255, 0, 360, 2 * 359 / 360.0f}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawFrustum(0, 0, 0, 0, 1, 0, 1, 0.5f, c.slices, c.texMode);
        StopGlRecord();
        ASSERT_EQ(RecordedCount(GL_QUADS), 4 * c.quads) << int(c.slices);
        EXPECT_EQ(glRecord.openBegins, 0);
        if (c.quads) {
            EXPECT_FLOAT_EQ(glRecord.vertices[4 * (c.quads - 1)].tex[0], c.lastTexU);
        }
    }
    // The 8th piece of 7 slices runs from 357 to 408 degrees: its far edge lies at 48 degrees.
    StartGlRecord();
    DrawFrustum(0, 0, 0, 0, 1, 0, 1, 1, 7, 0);
    StopGlRecord();
    const RecordedVertex& far = glRecord.vertices[4 * 7 + 1];
    EXPECT_NEAR(far.local[0], std::sin(48 / 57.29577951308232), 1e-6);
    EXPECT_NEAR(far.local[2], std::cos(48 / 57.29577951308232), 1e-6);
}

TEST_F(GeomTest, FrustumProjectedTextureModes) {
    for (unsigned char mode : {1, 2}) {
        StartGlRecord();
        DrawFrustum(1, 2, 3, -1, 5, 0, 2, 1, 6, mode);
        StopGlRecord();
        ASSERT_EQ(glRecord.vertices.size(), 24u);
        for (size_t i = 0; i < glRecord.vertices.size(); i++) {
            const RecordedVertex& v = glRecord.vertices[i];
            EXPECT_FLOAT_EQ(v.tex[0], v.local[0]);
            float t = mode == 2 ? v.local[1] : (i % 4 == 1 || i % 4 == 2 ? 1 : 0);
            EXPECT_FLOAT_EQ(v.tex[1], t);
        }
    }
}

TEST_F(GeomTest, FlatQuadAndBox) {
    StartGlRecord();
    DrawFlatQuad(1, 2, 3, 4, 6);
    StopGlRecord();
    const float quad[4][5] = {{3, 2, 6, 1, 1}, {3, 2, 0, 0, 1}, {-1, 2, 0, 0, 0}, {-1, 2, 6, 1, 0}};
    ASSERT_EQ(glRecord.vertices.size(), 4u);
    for (int v = 0; v < 4; v++) {
        for (int a = 0; a < 3; a++) EXPECT_FLOAT_EQ(glRecord.vertices[v].local[a], quad[v][a]);
        EXPECT_FLOAT_EQ(glRecord.vertices[v].tex[0], quad[v][3]);
        EXPECT_FLOAT_EQ(glRecord.vertices[v].tex[1], quad[v][4]);
    }

    StartGlRecord();
    DrawBox(10, 20, 30, 2, 4, 6, 2, 3);
    StopGlRecord();
    ASSERT_EQ(glRecord.vertices.size(), 24u);
    const float tex[4][2] = {{2, 0}, {0, 0}, {0, 3}, {2, 3}};
    for (size_t i = 0; i < 24; i++) {
        const RecordedVertex& v = glRecord.vertices[i];
        EXPECT_FLOAT_EQ(v.tex[0], tex[i % 4][0]);
        EXPECT_FLOAT_EQ(v.tex[1], tex[i % 4][1]);
        EXPECT_FLOAT_EQ(std::fabs(v.eye[0] - 10), 1);
        EXPECT_FLOAT_EQ(std::fabs(v.eye[1] - 20), 2);
        EXPECT_FLOAT_EQ(std::fabs(v.eye[2] - 30), 3);
    }
    // Front face: the four corners at +Z, counter-clockwise seen from the front.
    const float front[4][2] = {{1, 2}, {-1, 2}, {-1, -2}, {1, -2}};
    for (int v = 0; v < 4; v++) {
        EXPECT_FLOAT_EQ(glRecord.vertices[8 + v].local[0], front[v][0]);
        EXPECT_FLOAT_EQ(glRecord.vertices[8 + v].local[1], front[v][1]);
        EXPECT_FLOAT_EQ(glRecord.vertices[8 + v].local[2], 3);
    }
}

TEST_F(GeomTest, BillboardTurnsTheFlatQuad) {
    struct Case {
        float pitch, yaw;
        float firstEye[3]; // where local (hx, 0, hz) = (1, 0, 2) ends up
    };
    const Case cases[] = {{90, 0, {1, 0, 2}}, {0, 0, {1, -2, 0}}, {90, 90, {-2, 0, 1}}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawBillboard(5, 6, 7, 2, 4, c.pitch, c.yaw);
        StopGlRecord();
        ASSERT_EQ(glRecord.vertices.size(), 4u);
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(glRecord.vertices[0].eye[a],
                        c.firstEye[a] + (a == 0   ? 5
                                         : a == 1 ? 6
                                                  : 7),
                        1e-5)
                << "pitch " << c.pitch << " yaw " << c.yaw << " axis " << a;
        }
        EXPECT_EQ(glRecord.depth, 0);
    }
}

TEST_F(GeomTest, SpikeCrossesTwoTriangles) {
    StartGlRecord();
    DrawSpike(1, 2, 3, 1, 5, 3, 0.5f);
    StopGlRecord();
    ASSERT_EQ(RecordedCount(GL_TRIANGLES), 6);
    const float expected[6][3] = {{1, 5, 3}, {0.5f, 2, 3}, {1.5f, 2, 3},
                                  {1, 5, 3}, {1, 2, 2.5f}, {1, 2, 3.5f}};
    for (int v = 0; v < 6; v++) {
        for (int a = 0; a < 3; a++) EXPECT_FLOAT_EQ(glRecord.vertices[v].local[a], expected[v][a]);
    }
}

TEST_F(GeomTest, FanConeColoursAndLeftColour) {
    struct Case {
        float brightness, apex, rim;
    };
    const Case cases[] = {{1, 0.22f, 0}, {0.5f, 1, 0.4f}, {0, 2, 1}};
    for (const Case& c : cases) {
        brightness = c.brightness;
        StartGlRecord();
        DrawFanCone(0, 1, 0, 0, 10, 8, c.apex, c.rim, 50);
        StopGlRecord();
        ASSERT_EQ(RecordedCount(GL_TRIANGLES), 24);
        for (int v = 0; v < 24; v++) {
            float grey = v % 3 == 0 ? c.apex * c.brightness : c.rim * c.brightness;
            EXPECT_FLOAT_EQ(glRecord.vertices[v].colour[0], grey);
        }
        EXPECT_FLOAT_EQ(glRecord.vertices[0].tex[0], 25);
        EXPECT_FLOAT_EQ(glRecord.vertices[1].tex[1], 50); // (0.5 + 0.5 cos 0) * 50
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], std::fmin(1.0f, c.rim * c.brightness));
    }
}

TEST_F(GeomTest, RingFacesAndWalls) {
    StartGlRecord();
    DrawRing(0, 1, 0, 3, 2, 24, 0.5f);
    StopGlRecord();
    ASSERT_EQ(RecordedCount(GL_QUADS), 24 * 4 * 4);
    // First piece: face at y from inner to outer, then the face at y + thickness.
    const RecordedVertex* v = glRecord.vertices.data();
    EXPECT_FLOAT_EQ(v[0].local[2], 2);
    EXPECT_FLOAT_EQ(v[0].local[1], 1);
    EXPECT_FLOAT_EQ(v[3].local[2], 3);
    EXPECT_FLOAT_EQ(v[4].local[1], 1.5f);
    EXPECT_FLOAT_EQ(v[4].local[2], 3);
    EXPECT_FLOAT_EQ(v[1].tex[1], 1);
    EXPECT_FLOAT_EQ(v[2].tex[0], 1);
}

TEST_F(GeomTest, ShapesLeaveMatricesAndBeginsBalanced) {
    const std::function<void()> calls[] = {
        [] { DrawFlatQuad(0, 0, 0, 1, 1); },
        [] { DrawBillboard(1, 2, 3, 1, 1, 30, 40); },
        [] { DrawBox(1, 2, 3, 1, 2, 3, 1, 1); },
        [] { DrawSpike(0, 0, 0, 0, 1, 0, 0.2f); },
        [] { DrawCylinder(0, 0, 0, 1, 7, 2, 1); },
        [] { DrawFrustum(0, 0, 0, 1, 2, 1, 1, 0, 9, 3); },
        [] { DrawFanCone(0, 0, 0, 0, 1, 400, 1, 0, 1); }, // step 0: nothing, and no endless loop
        [] { DrawRing(0, 0, 0, 2, 1, -3, 1); },
        [] { DrawCylinder(0, 0, 0, 1, 12, 4000000000u, 1); }, // more rings than a float can count
        [] { DrawCylinder(0, 0, 0, 1, 1e9f, 1, 1); },         // a step too small to advance
    };
    for (const auto& call : calls) {
        GLint before = 0, after = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before);
        StartGlRecord();
        call();
        StopGlRecord();
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
        EXPECT_EQ(before, after);
        EXPECT_EQ(glRecord.lowest, 0);
        EXPECT_EQ(glRecord.openBegins, 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// Unless drawing plainly, a cone, sphere or trunk drawn while culling leaves out the quads culling would
// take away, and no others: the picture is the same to the byte as the plain one, and the colour and
// texture coordinate left behind too, seen from beside, from above, close up, and mirrored (where
// culling takes away the other side, so all are drawn). The wavy cone turns inside out, so that its
// quads fold; the bumpy sphere's are not flat either. Without culling every quad is drawn.
TEST_F(GeomTest, CurvedSurfacesLeaveOutOnlyTheQuadsCullingTakesAway) {
    const float aboutX[3] = {1, 0, 0};
    const CullingView views[] = {
        {"from beside", 10, 0.5f, -2, -9, 1, 1},
        {"from above", 70, 0, -12, 0, 1, 1},
        {"close up", 0, 0.2f, -1.5f, -2.2f, 1, 1},
        {"mirrored", 10, 0.5f, -2, -9, -1, 0},
    };
    const std::function<void()> shapes[] = {
        [] { DrawCurlingCone(0, 0, 0, 1.5f, 7, 9, 0.5f, 1.2f, 0.3f); },
        [] { DrawWavyCone(0, 0, 0, 1.4f, 9, 10, 0.45f, 0.6f, 2, -1.3f); },
        [] { DrawSphere(0, 2, 0, 10, 20, 0, 1.5f, 1.3f, 1.5f, 16, 12, 1, 1, 0.3f); },
        [] { DrawBandedSphere(0, 2, 0, 0, 30, 0, 1.6f, 1.6f, 1.2f, 20, 14, 2, 1, 0, 0.3f, 0.9f, 0.6f); },
        [] { DrawBranchedTrunk(0, 0, 0, 0.15f, 12, 31, 1, 0.35f, 1.2f, 0); },
    };
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 4.0 / 3, 0.01, 1000);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    for (const CullingView& v : views) {
        for (size_t s = 0; s < std::size(shapes); s++) {
            std::vector<CullingDrawing> d = DrawForCulling(v, aboutX, [&] {
                glTexCoord2f(-5, -5);
                Srand(5); // the bumps are random
                glColor3f(0.2f, 0.8f, 0.5f);
                shapes[s]();
            });
            SCOPED_TRACE(::testing::Message() << v.name << ", shape " << s);
            const CullingDrawing &plain = d[plainCulled], &fast = d[fastCulled];
            long lit = 0;
            for (size_t i = 0; i < plain.picture.size(); i += 4) lit += plain.picture[i + 1] != 0;
            EXPECT_GT(lit, 1000) << "the shape should be in view";
            EXPECT_TRUE(plain.picture == fast.picture);
            for (int c = 0; c < 2; c++) EXPECT_EQ(fast.texCoord[c], plain.texCoord[c]);
            for (int c = 0; c < 3; c++) EXPECT_EQ(fast.colour[c], plain.colour[c]);
            if (v.fewer)
                EXPECT_LT(fast.quadVertices, d[fastUnculled].quadVertices * 9 / 10);
            else
                EXPECT_EQ(fast.quadVertices, d[fastUnculled].quadVertices);
        }
    }
    glDisable(GL_DEPTH_TEST);
}

} // namespace
