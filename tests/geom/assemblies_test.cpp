#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "tests/geom/gl_record.h"

namespace {

TEST_F(GeomTest, ThornStalkLevelsAndThorns) {
    SeeEverything();
    struct Case {
        unsigned segments;
        float sway;
        int quads;
        int minThornLevels; // levels that may carry thorns: u > 1
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 4, 0}, {2, 0, 8, 0}, {2, 1.5f, 8, 0}, {12, 0, 48, 10}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawThornStalk(0.4, 1, 2, 3, 0.3f, c.segments, -1, 17, 0.8f, c.sway, 1.5f);
        StopGlRecord();
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * c.quads) << c.segments;
        if (c.segments <= 2) {
            EXPECT_EQ(RecordedCount(GL_TRIANGLES), 0) << "no thorn below the third level";
        }
    }
    // Square cross-section: -0.5..0.5 widths in x, 0..1 in z, at the first level's bottom without offsets.
    StartGlRecord();
    DrawThornStalk(2, 0, 0, 0, 0.3f, 2, -1, 3, 1, 0, 1);
    StopGlRecord();
    const RecordedVertex* q = glRecord.vertices.data();
    EXPECT_DOUBLE_EQ(q[0].local[0], -1);
    EXPECT_DOUBLE_EQ(q[0].local[2], 2);
    EXPECT_DOUBLE_EQ(q[1].local[0], 1);
    EXPECT_FLOAT_EQ(q[2].tex[1], 1); // 2 (u + 1) / segments
    EXPECT_FLOAT_EQ(q[2].local[1], 1);
}

TEST_F(GeomTest, ThornStalkIsFixedBySeedAndSway) {
    SeeEverything();
    struct Case {
        float sway;
        float animA, animB;
        bool same;
    };
    const Case cases[] = {{0, 0, 5, true}, {0.5f, 1, 1, true}, {0.5f, 1, 2, false}};
    for (const Case& c : cases) {
        std::vector<RecordedVertex> runs[2];
        unsigned after[2];
        for (int r = 0; r < 2; r++) {
            animTime = r ? c.animB : c.animA;
            StartGlRecord();
            DrawThornStalk(0.5, 0, 0, 0, 0.4f, 9, -1, 23, 1, c.sway, 2);
            StopGlRecord();
            runs[r] = glRecord.vertices;
            after[r] = RandState();
        }
        EXPECT_EQ(after[0], after[1]);
        bool same = runs[0].size() == runs[1].size();
        for (size_t i = 0; same && i < runs[0].size(); i++) {
            for (int a = 0; a < 3; a++) same = same && runs[0][i].local[a] == runs[1][i].local[a];
        }
        EXPECT_EQ(same, c.same) << "sway " << c.sway;
    }
}

TEST_F(GeomTest, ThornStalkRandCalls) {
    SeeEverything();
    // Per level with sway 0: three digits; from the third level on, thorn tests and five per thorn.
    Srand(31);
    int expected = 0;
    for (int u = 0; u < 6; u++) {
        Rand();
        Rand();
        Rand();
        expected += 3;
        if (u > 1) {
            for (int i = 0;; i++) {
                expected++;
                if (!(Rand() % 5 > i)) break;
                for (int k = 0; k < 5; k++) Rand();
                expected += 5;
            }
        }
    }
    unsigned before = (Srand(31), RandState());
    StartGlRecord();
    DrawThornStalk(0.5, 0, 0, 0, 0.4f, 6, -1, 31, 1, 0, 2);
    StopGlRecord();
    EXPECT_EQ(RandCallsBetween(before, RandState()), expected);
    EXPECT_EQ(RecordedCount(GL_TRIANGLES), 6 * (expected - 18 - 4) / 6);
}

// A drawing recorded twice, the fast way ([0]) and plainly ([1]): the vertices sent, and the generator,
// texture coordinate and colour it leaves. plainDrawing is 0 afterwards.
struct BothWays {
    std::vector<RecordedVertex> runs[2];
    unsigned after[2];
    float tex[2][4], colour[2][4];
};

BothWays RecordBothWays(const std::function<void()>& draw) {
    BothWays b;
    for (int plain = 0; plain < 2; plain++) {
        SetPlainDrawing(plain);
        StartGlRecord();
        draw();
        StopGlRecord();
        b.runs[plain] = glRecord.vertices;
        b.after[plain] = RandState();
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, b.tex[plain]);
        glGetFloatv(GL_CURRENT_COLOR, b.colour[plain]);
    }
    SetPlainDrawing(0);
    return b;
}

// Walks the plain drawing's primitives (quads, or triangles); each of the fast drawing's must be the
// next one it keeps, the same to the byte, and none may be left over. leftOut sees each primitive the
// fast drawing leaves out; returns how many it left out.
size_t WalkLeftOut(const std::vector<RecordedVertex>& plain, const std::vector<RecordedVertex>& fast,
                   const std::function<void(const RecordedVertex*, int)>& leftOut) {
    size_t next = 0, left = 0;
    for (size_t at = 0; at < plain.size();) {
        size_t count = plain[at].mode == GL_TRIANGLES ? 3 : 4;
        if (next + count <= fast.size() &&
            std::memcmp(&plain[at], &fast[next], count * sizeof(RecordedVertex)) == 0) {
            next += count;
        } else {
            leftOut(&plain[at], (int)count);
            left++;
        }
        at += count;
    }
    EXPECT_EQ(next, fast.size());
    return left;
}

// 1 when the vertices lie beyond one plane of the view volume.
bool BeyondOnePlane(const RecordedVertex* v, int count) {
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (int plane = 0; plane < 6; plane++) {
        int axis = plane / 2, sign = plane % 2 ? -1 : 1, beyond = 0;
        for (int i = 0; i < count; i++) {
            double clip[4];
            for (int r = 0; r < 4; r++)
                clip[r] = p[r] * v[i].eye[0] + p[4 + r] * v[i].eye[1] + p[8 + r] * v[i].eye[2] + p[12 + r];
            beyond += sign * clip[axis] > clip[3];
        }
        if (beyond == count) return true;
    }
    return false;
}

// Stalks and bands rising far above a view of their feet, and a view of their upper parts. The fast
// drawing leaves out pieces, never one with a corner in view, and leaves the generator and texture
// coordinate as the plain one. The short stalk ends on a level without thorns, wholly outside the
// second view.
TEST_F(GeomTest, TallPiecesLeaveOutOnlyWhatLiesOutsideTheView) {
    struct Shape {
        bool tall;
        std::function<void()> draw;
    };
    const Shape shapes[] = {
        {true, [] { DrawThornStalk(0.62, 0, 0, 0, 0.4f, 64, -1, 9841, 0.5f, 0, 8); }},
        {true, [] { DrawThornStalk(0.62, 0, 0, 0, 0.6f, 64, -1, 941, 0.5f, 0.4f, 8); }},
        {false, [] { DrawThornStalk(0.62, 0, 0, 0, 0.4f, 2, -1, 9841, 0.5f, 0, 8); }},
        {true, [] { DrawHelixBand(0, 0, 0, 1.5f, 1, 0.2f, 1.3f, 80, 0.5f, 0); }},
        {true, [] { DrawHelixBand(0, 0, 0, 1.5f, 0.2f, 0.07f, 0.6f, 55, 3, -30); }},
    };
    const std::function<void()> views[] = {
        [] { glTranslatef(0, -3, -14); },
        [] { glTranslatef(0, -30, -14); },
    };
    glMatrixMode(GL_PROJECTION);
    glFrustum(-0.5, 0.5, -0.4, 0.4, 0.5, 500);
    glMatrixMode(GL_MODELVIEW);
    int index = 0;
    for (const auto& view : views) {
        for (const auto& shape : shapes) {
            BothWays b = RecordBothWays([&] {
                glLoadIdentity();
                view();
                glTexCoord2f(7, 7);
                shape.draw();
            });
            SCOPED_TRACE(index);
            EXPECT_EQ(b.after[0], b.after[1]);
            EXPECT_EQ(0, std::memcmp(b.tex[0], b.tex[1], sizeof b.tex[0]));
            size_t left = WalkLeftOut(b.runs[1], b.runs[0], [](const RecordedVertex* v, int count) {
                EXPECT_TRUE(BeyondOnePlane(v, count));
            });
            if (shape.tall) {
                EXPECT_GT(left, b.runs[1].size() / 20);
                EXPECT_GT(b.runs[0].size(), 0u);
            }
            index++;
        }
    }
}

TEST_F(GeomTest, BrickWallOneCell) {
    SetPlainDrawing(1); // every cell, whatever the view
    brightness = 0.8f;
    Srand(4);
    unsigned before = (Srand(4), RandState());
    int g = Rand() % 300, r1 = Rand(), r2 = Rand(), r3 = Rand();
    (void)r1;
    (void)r2;
    StartGlRecord();
    DrawBrickWall(10, 20, 30, 0, 0, 0, 1, 1, 1, 1, 4);
    StopGlRecord();
    EXPECT_EQ(RandCallsBetween(before, RandState()), 4);
    ASSERT_EQ(RecordedCount(GL_QUADS), 48);
    // The brick: centred at local (0.8, 0, z offset), the wall centred on (x, y) by the translate.
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < 24; i++) {
        cx += glRecord.vertices[i].eye[0] / 24;
        cy += glRecord.vertices[i].eye[1] / 24;
        cz += glRecord.vertices[i].eye[2] / 24;
    }
    EXPECT_NEAR(cx, 10 - 1.05 + 0.8, 1e-5);
    EXPECT_NEAR(cy, 20 - 0.55, 1e-5);
    EXPECT_NEAR(cz, 30 - 0.3 + r3 % 300 / 1000.0 - 0.15, 1e-5);
    EXPECT_NEAR(glRecord.vertices[0].colour[0], (g / 1000.0 + 0) * 0.8, 1e-6);
    // Backing: a zero-thickness 2.1 x 1.1 slab, in the grey 0.5 * brightness it leaves behind.
    for (int i = 24; i < 48; i++) {
        const RecordedVertex& v = glRecord.vertices[i];
        EXPECT_NEAR(std::fabs(v.eye[0] - 10), 1.05, 1e-5);
        EXPECT_NEAR(std::fabs(v.eye[1] - 20), 0.55, 1e-5);
        EXPECT_NEAR(v.eye[2], 29.7, 1e-5);
        EXPECT_FLOAT_EQ(v.colour[0], 0.4f);
    }
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.4f);
    EXPECT_EQ(glRecord.depth, 0);
    brightness = 1;
    SetPlainDrawing(0);
}

// Cells of a broken wall that are gaps, by the digit the layout draws per cell.
std::vector<int> GapCells(int seed, int cells) {
    Srand(seed);
    std::vector<int> gaps;
    for (int cell = 0; cell < cells; cell++) {
        Rand(); // grey
        if (Rand() % 10 > 7) {
            gaps.push_back(cell);
        } else {
            for (int k = 0; k < 5; k++) Rand();
        }
    }
    return gaps;
}

TEST_F(GeomTest, BrokenWallModesShareTheGaps) {
    SetPlainDrawing(1); // every cell, whatever the view
    const int columns = 6, rows = 5, seed = 13;
    std::vector<int> gaps = GapCells(seed, columns * rows);
    ASSERT_FALSE(gaps.empty());
    struct Case {
        unsigned char mode, shafts;
        int shaftQuads, brickQuads;
    };
    int bricks = columns * rows - (int)gaps.size();
    const Case cases[] = {
        {0, 1, 0, bricks * 12},
        {1, 1, (int)gaps.size() * 2, 0},
        {2, 1, (int)gaps.size() * 2, bricks * 12},
        {2, 0, 0, bricks * 12},
        {7, 1, 0, 0},
    };
    unsigned after[5];
    int index = 0;
    for (const Case& c : cases) {
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        StartGlRecord();
        DrawBrokenBrickWall(0, 5, 5, 0, 90, 0, 1, columns, rows, 1, seed, c.shafts, c.mode);
        StopGlRecord();
        after[index++] = RandState();
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * (c.shaftQuads + c.brickQuads)) << int(c.mode);
        // Each shaft (two quads) enables blending and then culling again.
        EXPECT_EQ(RecordedCalls(callEnable), c.shaftQuads) << int(c.mode);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    for (int i = 1; i < 5; i++) EXPECT_EQ(after[i], after[0]);
    // In mode 1 the shafts stand exactly at the gaps: x of the first shaft from its column.
    StartGlRecord();
    DrawBrokenBrickWall(0, 0, 0, 0, 0, 0, 1, columns, rows, 1, seed, 1, 1);
    StopGlRecord();
    int column = gaps[0] % columns, row = gaps[0] / columns;
    EXPECT_NEAR(glRecord.vertices[0].local[0], (column - 0.5) * 2.1, 1e-5);
    EXPECT_NEAR(glRecord.vertices[0].local[1], (row + 0.5) * 1.1, 1e-5);
    EXPECT_NEAR(glRecord.vertices[2].local[2], -(row + 0.5), 1e-5);
    EXPECT_FLOAT_EQ(glRecord.vertices[0].colour[0], 0.4f);
    EXPECT_FLOAT_EQ(glRecord.vertices[2].colour[0], 0);
    SetPlainDrawing(0);
}

// A view of the wall's middle: x from 0 to 10 of a wall from -10.5 to 10.5. The fast drawing leaves
// out boxes, never one with a corner in view, and leaves the generator and colour as the plain one.
TEST_F(GeomTest, WallsLeaveOutOnlyBoxesOutsideTheView) {
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 10, -100, 100, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    const std::function<void()> walls[] = {
        [] { DrawBrickWall(0, 5, 0, 0, 0, 0, 1, 10, 4, 1, 7); },
        [] { DrawBrokenBrickWall(0, 5, 0, 0, 0, 0, 1, 10, 4, 1, 13, 0, 0); },
        [] { DrawBrokenBrickWall(0, 5, 0, 0, 0, 0, 1, 10, 4, 1, 13, 1, 2); },
    };
    int index = 0;
    for (const auto& wall : walls) {
        BothWays b = RecordBothWays(wall);
        SCOPED_TRACE(index);
        EXPECT_EQ(b.after[0], b.after[1]);
        EXPECT_EQ(0, std::memcmp(b.colour[0], b.colour[1], sizeof b.colour[0]));
        size_t left = WalkLeftOut(b.runs[1], b.runs[0], [](const RecordedVertex* v, int count) {
            for (int i = 0; i < count; i++) EXPECT_FALSE(v[i].eye[0] >= 0 && v[i].eye[0] <= 10);
        });
        EXPECT_GT(left, 0u);
        index++;
    }
}

TEST_F(GeomTest, BranchedTrunkPiecesBranchesAndDraws) {
    struct Case {
        float segments;
        int branchMode;
        int trunkPieces, branches, branchSlices, randCalls;
    };
    const Case cases[] = {
        {3, 0, 2, 0, 4, 6},   {4, 0, 3, 1, 4, 8 + 3},    {4, 1, 3, 1, 8, 8 + 3}, {4, 2, 3, 0, 4, 8},
        {10, 2, 9, 0, 4, 20}, {10, 0, 9, 5, 4, 20 + 15}, {1, 0, 0, 0, 4, 2},
    };
    for (const Case& c : cases) {
        unsigned before = (Srand(8), RandState());
        StartGlRecord();
        DrawBranchedTrunk(0, 0, 0, 0.3f, c.segments, 8, 0, 1, 1, c.branchMode);
        StopGlRecord();
        EXPECT_EQ(RandCallsBetween(before, RandState()), c.randCalls) << c.segments << " " << c.branchMode;
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * (8 * c.trunkPieces + c.branchSlices * c.branches))
            << c.segments << " " << c.branchMode;
        // The box found without drawing holds every vertex and leaves the generator where drawing does.
        unsigned drawn = RandState();
        double low[3], high[3];
        BranchedTrunkBox(0, 0, 0, 0.3f, c.segments, 8, 1, 1, c.branchMode, low, high);
        EXPECT_EQ(RandState(), drawn) << c.segments << " " << c.branchMode;
        for (const RecordedVertex& v : glRecord.vertices) {
            for (int axis = 0; axis < 3; axis++) {
                EXPECT_GE(v.local[axis], low[axis] - 1e-5) << c.segments << " " << c.branchMode;
                EXPECT_LE(v.local[axis], high[axis] + 1e-5) << c.segments << " " << c.branchMode;
            }
        }
    }
    // The trunk tapers from baseRadius to baseRadius / segments at its top; the first piece starts at
    // the first step of the walk.
    Srand(8);
    double x0 = 0.3 - Rand() % 600 / 1000.0;
    double z0 = 0.3 - Rand() % 600 / 1000.0;
    StartGlRecord();
    DrawBranchedTrunk(1, 2, 3, 0.3f, 5, 8, 0, 1.5f, 2, 2);
    StopGlRecord();
    const RecordedVertex& base = glRecord.vertices[0];
    EXPECT_NEAR(std::hypot(base.local[0] - 1 - x0, base.local[2] - 3 - z0), 2, 1e-5);
    EXPECT_FLOAT_EQ(base.local[1], 2);
    const RecordedVertex& top = glRecord.vertices[4 * 8 * 3 + 2];
    EXPECT_FLOAT_EQ(top.local[1], 2 + 4 * 1.5f);
}

TEST_F(GeomTest, AssembliesLeaveMatricesBalanced) {
    const std::function<void()> calls[] = {
        [] { DrawBrickWall(0, 5, -5, 0, 90, 0, 1, 10, 10, 1, 1); },
        [] { DrawBrickWall(0, 5, -5, 10, 20, 30, 0, 3, 2, 0.5f, 2); },
        [] { DrawBrokenBrickWall(30, 5, 5, 0, 90, 0, 1, 20, 13, 1, 1, 1, 2); },
        [] { DrawBranchedTrunk(0, 0, 0, 0.0001f, 150, 3, 1, 1, 1, 1); }, // beyond its limits: no crash
        [] { DrawThornStalk(0.3, 0, 0, 0, 0.2f, 8, -1, 9, 1, 0, 0.0001f); },
    };
    for (const auto& call : calls) {
        StartGlRecord();
        call();
        StopGlRecord();
        EXPECT_EQ(glRecord.depth, 0);
        EXPECT_EQ(glRecord.lowest, 0);
        EXPECT_EQ(glRecord.openBegins, 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// A wall as drawn with each brick's grey set between the boxes and smooth shading, the way the wall
// was first written: mode 0 of the broken wall when broken, else the whole wall with its backing.
void DrawReferenceWall(float x, float y, float z, float rotY, float columns, float rows, int seed,
                       int broken) {
    Srand(seed);
    glPushMatrix();
    glRotatef(0, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(0, 0, 0, 1);
    glScalef(1, 1, 1);
    glTranslatef(x - 0.5 * (2.1 * columns), y - 0.5 * (1.1 * rows), z - 0.3);
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            float grey = (Rand() % 300 / 1000.0 + row / (double)rows) * brightness;
            glColor3f(grey, grey, grey);
            double cx = column * 2.1 + (row % 2 == 0 ? 0.8 : 0), cy = row * 1.1;
            if (broken && Rand() % 10 > 7) continue;
            int r1 = Rand(), r2 = Rand(), r3 = Rand();
            DrawBox(cx, cy, r3 % 300 / 1000.0 - 0.15, 2, 1, 0.6, 0.1 + r2 % 800 / 1000.0,
                    0.1 + r1 % 800 / 1000.0);
            if (broken) {
                int r4 = Rand(), r5 = Rand();
                DrawBox(cx, cy, 0, 2.1f, 1.1f, 0.1f, 0.1 + r5 % 800 / 1000.0, 0.1 + r4 % 800 / 1000.0);
            }
        }
    }
    double backing = 0.5 * brightness;
    glColor3f(backing, backing, backing);
    if (!broken) DrawBox(2.1 * columns / 2, 1.1 * rows / 2, 0, 2.1 * columns, 1.1 * rows, 0, 1, 1);
    glPopMatrix();
}

TEST_F(GeomTest, BrickWallsLookAsWithGreysSetBetweenBoxes) {
    // A texture with detail in every texel, sampled linearly as the program's are.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> texels(16 * 16 * 3);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = (unsigned char)(i * 37 % 251);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -0.75, 0.75, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    // Greys above 1 on the top rows, so that clamping is part of the picture.
    brightness = 1.1f;
    for (int broken = 0; broken < 2; broken++) {
        glLoadIdentity();
        glRotatef(20, 1, 0, 0);
        glRotatef(-35, 0, 1, 0);
        glTranslatef(-4, -6, -24);
        std::vector<unsigned char> expected =
            DrawnPicture([&] { DrawReferenceWall(0, 5, -5, 20, 9, 8, 13, broken); });
        std::vector<unsigned char> actual = DrawnPicture([&] {
            if (broken)
                DrawBrokenBrickWall(0, 5, -5, 0, 20, 0, 1, 9, 8, 1, 13, 0, 0);
            else
                DrawBrickWall(0, 5, -5, 0, 20, 0, 1, 9, 8, 1, 13);
        });
        // llvmpipe multiplies a colour that comes with the vertices and one it holds as a constant in
        // differently rounded ways: a few fragments come out one step apart in one channel. Anything
        // wrong in the colours, boxes or order would differ by far more, in far more pixels.
        int lit = 0, differing = 0, largest = 0;
        for (size_t i = 0; i < expected.size(); i++) {
            if (i % 4 == 0) {
                lit += expected[i] != 0;
                differing += std::memcmp(&expected[i], &actual[i], 4) != 0;
            }
            largest = std::max(largest, std::abs(expected[i] - actual[i]));
        }
        EXPECT_GT(lit, 4000) << "the wall should fill a good part of the view";
        EXPECT_LE(largest, 1) << (broken ? "broken wall" : "wall");
        EXPECT_LE(differing, lit / 200) << (broken ? "broken wall" : "wall");
        GLint shadeModel = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
        EXPECT_EQ(shadeModel, GL_SMOOTH);
    }
    glDeleteTextures(1, &texture);
    brightness = 1;
}

// Unless drawing plainly, a wall drawn while culling leaves out the brick faces culling would take away,
// and no others: the picture is the same to the byte as the plain one, from afar, with the eye level
// with a row's tops, close up, inside a brick, and mirrored (where culling takes away the other faces,
// so all are drawn). Without culling every face of a brick in view is drawn.
TEST_F(GeomTest, BrickWallsLeaveOutOnlyTheFacesCullingTakesAway) {
    const float aboutY[3] = {0, 1, 0};
    const CullingView views[] = {
        {"from afar", -35, -4, -6, -24, 1, 1},
        {"level with the tops of a row", 10, 2, -(5 - 4.4f + 1.1f * 3 + 0.5f), -9, 1, 1},
        {"close up", 60, 3, -5.5f, -6.1f, 1, 1},
        {"inside a brick", 0, 2.0475f, -2.8f, 4.8949f, 1, 1}, // row 2, column 4
        {"mirrored", -35, -4, -6, -24, -1, 0},
    };
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 4.0 / 3, 0.01, 1000);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    for (const CullingView& v : views) {
        std::vector<CullingDrawing> d =
            DrawForCulling(v, aboutY, [] { DrawBrickWall(0, 5, -5, 0, 20, 0, 1, 9, 8, 1, 13); });
        EXPECT_TRUE(d[plainCulled].picture == d[fastCulled].picture) << v.name;
        if (v.fewer)
            EXPECT_LT(d[fastCulled].quadVertices, d[fastUnculled].quadVertices * 3 / 4) << v.name;
        else
            EXPECT_EQ(d[fastCulled].quadVertices, d[fastUnculled].quadVertices) << v.name;
    }
}

} // namespace
