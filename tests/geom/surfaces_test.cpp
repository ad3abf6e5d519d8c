#include <GL/gl.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "base/runtime.h"
#include "geom/geom.h"
#include "tests/geom/gl_record.h"
#include "texgen/texgen.h"

namespace {

const double degree = 57.29577951308232;
const int runOfCells = 15; // the height field leaves out invisible runs of this many cells

// Apex height of each glow cone drawn (every cone is 12 quads of 4 vertices, apex first).
std::vector<float> ConeApexes() {
    std::vector<float> apexes;
    for (size_t i = 0; i < glRecord.vertices.size(); i += 48) apexes.push_back(glRecord.vertices[i].local[1]);
    return apexes;
}

TEST_F(GeomTest, HorizonGlowConesAndHeights) {
    struct Case {
        int count, mode, height;
        std::vector<float> apexes;
    };
    const Case cases[] = {
        {0, 2, 150, {150, -150}},
        {0, 0, 150, {150}},
        {1, 2, 7, {7, -7, 6, -6}},
        {1, 2, -9, {-9, 9, -7, 7}},
        {2, 0, 140, {140, 122, 122}},
        {1, 1, 140, {-140, -122}},
        {3, 5, 100, {}},
    };
    for (const Case& c : cases) {
        StartGlRecord();
        DrawHorizonGlow(c.count, c.mode, c.height, 1, 1, 1, 0, 0, 0, 0);
        StopGlRecord();
        EXPECT_EQ(ConeApexes(), c.apexes) << c.count << " " << c.mode << " " << c.height;
        EXPECT_EQ(RecordedCount(GL_QUADS), 48 * (int)c.apexes.size());
        EXPECT_EQ(glRecord.depth, 0);
    }
}

TEST_F(GeomTest, HorizonGlowTurnsAndLeavesItsState) {
    struct Start {
        int blend, depth, cull;
    };
    const Start starts[] = {{1, 0, 0}, {0, 1, 1}};
    for (const Start& s : starts) {
        s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        s.depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        s.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        brightness = 0.5f;
        StartGlRecord();
        DrawHorizonGlow(3, 0, 100, 0.4f, 0.8f, 2, 0.2f, 0.06f, 0.1f, 5);
        StopGlRecord();
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.1f);
        EXPECT_FLOAT_EQ(colour[1], 0.03f);
        EXPECT_FLOAT_EQ(colour[2], 0.05f);
        // Apex colour times brightness, even above 1 as passed.
        EXPECT_FLOAT_EQ(glRecord.vertices[0].colour[2], 1);
        std::vector<float> turns;
        for (const RecordedCall& c : glRecord.calls) {
            if (c.kind == callRotate) turns.push_back(c.args[0]);
        }
        EXPECT_EQ(turns, (std::vector<float>{-10, 30, -50}));
    }
    brightness = 1;
}

// Boxes before a perspective eye: outside when beyond one plane of the view volume, or wholly farther
// than unseenBeyond where a scene sets it.
TEST_F(GeomTest, BoxesOutsideTheViewOrBeyondTheUnseenDistance) {
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    double clip[16];
    LocalToClip(clip);
    struct Case {
        const char* name;
        double beyond;
        double low[3], high[3];
        int outside;
    };
    const Case cases[] = {
        {"in view", HUGE_VAL, {-1, -1, -11}, {1, 1, -9}, 0},
        {"right of the view", HUGE_VAL, {20, -1, -11}, {30, 1, -9}, 1},
        {"behind the eye", HUGE_VAL, {-1, -1, 1}, {1, 1, 2}, 1},
        {"beyond the far plane", HUGE_VAL, {-1, -1, -200}, {1, 1, -150}, 1},
        {"far, no distance set", HUGE_VAL, {-1, -1, -60}, {1, 1, -55}, 0},
        {"wholly beyond the distance", 50, {-1, -1, -60}, {1, 1, -55}, 1},
        {"reaching nearer than the distance", 50, {-1, -1, -60}, {1, 1, -45}, 0},
        {"nearer than the distance", 50, {-1, -1, -45}, {1, 1, -40}, 0},
    };
    for (const Case& c : cases) {
        unseenBeyond = c.beyond;
        EXPECT_EQ(BoxOutsideClip(clip, c.low, c.high), c.outside) << c.name;
    }
    unseenBeyond = HUGE_VAL;
}

TEST_F(GeomTest, WaveGridCellsHeightsAndColours) {
    SeeEverything();
    struct Case {
        float sizeX, sizeZ, stepX, stepZ;
        int cells;
    };
    const Case cases[] = {
        {4, 2, 1, 1, 8}, {2.5f, 1, 1, 1, 3}, {0, 5, 1, 1, 0}, {-2, 5, 1, 1, 0}, {200, 100, 1, 2, 10000}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawWaveGrid(0, 3, 0, c.sizeX, c.sizeZ, 0, c.stepX, c.stepZ, 30, 1, 1, 1, 0, 0, 2);
        StopGlRecord();
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * c.cells) << c.sizeX << " x " << c.sizeZ;
        EXPECT_EQ(RecordedCalls(callColour), c.cells);
        for (const RecordedVertex& v : glRecord.vertices) ASSERT_FLOAT_EQ(v.local[1], 3);
    }
    // Colour mode 0 at brightness 0.5: (r, g, b) * 0.25 * (W + 0.8) at each vertex.
    brightness = 0.5f;
    StartGlRecord();
    DrawWaveGrid(1, 0, 2, 4, 2, 0.4f, 1, 1, 30, 0.6f, 0.4f, 0.2f, 0.7f, 0, 0);
    StopGlRecord();
    ASSERT_EQ(glRecord.vertices.size(), 32u);
    for (const RecordedVertex& v : glRecord.vertices) {
        double u = v.local[0] - (1 - 2.0), w = v.local[2] - (2 - 1.0);
        double W = std::sin(30 * (0.7 + u) / degree) * std::cos(30 * (0.7 + w) / degree);
        EXPECT_NEAR(v.colour[0], 0.6 * 0.25 * (W + 0.8), 1e-6);
        EXPECT_NEAR(v.colour[2], 0.2 * 0.25 * (W + 0.8), 1e-6);
        EXPECT_NEAR(v.local[1], 0.4 * W, 1e-6);
        EXPECT_NEAR(v.tex[0], u / 4, 1e-6);
        EXPECT_NEAR(v.tex[1], w / 2, 1e-6);
    }
    // First cell's vertex order: (u + step, v), (u, v), (u, v + step), (u + step, v + step).
    const float order[4][2] = {{0, -1}, {-1, -1}, {-1, 0}, {0, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(glRecord.vertices[i].local[0], order[i][0]);
        EXPECT_FLOAT_EQ(glRecord.vertices[i].local[2], order[i][1] + 2);
    }
    brightness = 1;
    // Radial fade: the first cell's corner is the grid's corner, sqrt(2^2 + 1^2) from the centre.
    StartGlRecord();
    DrawWaveGrid(0, 0, 0, 4, 2, 0, 1, 1, 30, 1, 0.5f, 0.25f, 0, 1, 2);
    StopGlRecord();
    EXPECT_NEAR(glRecord.vertices[0].colour[1], 0.5 * (0.8 - std::sqrt(5.0) / 4), 1e-6);
    EXPECT_FLOAT_EQ(glRecord.vertices[2].tex[1], 1);
}

// Same position, texture coordinate and colour as sent (the eye position depends on the camera).
bool SameSent(const RecordedVertex& a, const RecordedVertex& b) {
    return std::memcmp(a.local, b.local, sizeof a.local) == 0 &&
           std::memcmp(a.tex, b.tex, sizeof a.tex) == 0 &&
           std::memcmp(a.colour, b.colour, sizeof a.colour) == 0;
}

TEST_F(GeomTest, WaveGridLeavesOutOnlyCellsOutOfView) {
    // The whole grid, then the same grid seen from its middle: a subsequence in the same order, and the
    // colour and texture coordinate left behind are those of the whole grid's last cell.
    struct Case {
        unsigned char colourMode;
        float turn;
    };
    const Case cases[] = {{0, 0}, {2, 0}, {2, 180}, {0, 90}};
    for (const Case& c : cases) {
        SeeEverything();
        glLoadIdentity();
        StartGlRecord();
        DrawWaveGrid(0, 0, 0, 200, 100, 0.4f, 1, 2, 30, 0.61f, 0.6f, 0.6f, 3, 0, c.colourMode);
        StopGlRecord();
        std::vector<RecordedVertex> all = glRecord.vertices;
        float allColour[4], allTex[4];
        glGetFloatv(GL_CURRENT_COLOR, allColour);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, allTex);
        glColor3f(0.5f, 0.5f, 0.5f);
        glTexCoord2f(7, 7);

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.4, 0.4, 0.5, 500);
        glMatrixMode(GL_MODELVIEW);
        glRotatef(c.turn, 0, 1, 0);
        glTranslatef(0, -6, 0);
        StartGlRecord();
        DrawWaveGrid(0, 0, 0, 200, 100, 0.4f, 1, 2, 30, 0.61f, 0.6f, 0.6f, 3, 0, c.colourMode);
        StopGlRecord();
        EXPECT_GT(glRecord.vertices.size(), 400u);
        EXPECT_LT(glRecord.vertices.size(), all.size() * 3 / 4);
        size_t next = 0;
        for (const RecordedVertex& v : glRecord.vertices) {
            while (next < all.size() && !SameSent(all[next], v)) next++;
            ASSERT_LT(next, all.size()) << "a vertex sent out of order or changed";
            next++;
        }
        float colour[4], tex[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
        for (int i = 0; i < 3; i++) EXPECT_EQ(colour[i], allColour[i]) << int(c.colourMode);
        for (int i = 0; i < 2; i++) EXPECT_EQ(tex[i], allTex[i]) << int(c.colourMode);
    }
}

// Fills the red channel of the height map from a function of (column, row).
void FillHeightMap(const std::function<int(int, int)>& red) {
    for (int r = 0; r < 256; r++) {
        for (int c = 0; c < 256; c++) heightMapTable[0][(r * 256 + c) * 3] = red(c, r);
    }
}

TEST_F(GeomTest, HeightFieldHeightsAndTexture) {
    SeeEverything();
    FillHeightMap([](int, int) { return 0; });
    StartGlRecord();
    DrawHeightField(5, -8, 7, 0, 26, 1, 2, 0);
    StopGlRecord();
    ASSERT_EQ(glRecord.vertices.size(), 255u * 255 * 4);
    for (const RecordedVertex& v : glRecord.vertices) ASSERT_FLOAT_EQ(v.eye[1], -8);
    const RecordedVertex& first = glRecord.vertices[0]; // cell (0, 0), vertex (i + 1, j)
    EXPECT_FLOAT_EQ(first.eye[0], 5 - 128 + 1);
    EXPECT_FLOAT_EQ(first.eye[2], 7 - 256);
    EXPECT_FLOAT_EQ(first.tex[0], 1 / 255.0f);
    EXPECT_FLOAT_EQ(first.tex[1], 0);
    EXPECT_EQ(glRecord.depth, 0);

    // The cache must follow a changed map: red 255 at (column 3, row 5) lifts that corner to 26.
    FillHeightMap([](int c, int r) { return c == 3 && r == 5 ? 255 : 0; });
    StartGlRecord();
    DrawHeightField(0, 0, 0, 0, 26, 1, 1, 1);
    StopGlRecord();
    int lifted = 0;
    for (const RecordedVertex& v : glRecord.vertices) {
        if (v.local[1] != 0) {
            lifted++;
            EXPECT_FLOAT_EQ(v.local[1], 26);
            EXPECT_FLOAT_EQ(v.local[0], 3);
            EXPECT_FLOAT_EQ(v.local[2], 5);
        }
    }
    EXPECT_EQ(lifted, 4); // the corner is shared by four cells
    EXPECT_FLOAT_EQ(glRecord.vertices[4 * 255 + 3].tex[0], 1);
    EXPECT_FLOAT_EQ(glRecord.vertices[4 * 255 + 3].tex[1], 1);

    // Standing on the field and looking along +z, only runs of cells in front of the camera are sent,
    // in an unchanged order.
    std::vector<RecordedVertex> all = glRecord.vertices;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.4, 0.4, 0.5, 500);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(180, 0, 1, 0);
    glTranslatef(0, -6, 0);
    StartGlRecord();
    DrawHeightField(0, 0, 0, 0, 26, 1, 1, 1);
    StopGlRecord();
    EXPECT_GT(glRecord.vertices.size(), 1000u);
    EXPECT_LT(glRecord.vertices.size(), all.size() / 2);
    size_t next = 0;
    for (const RecordedVertex& v : glRecord.vertices) {
        while (next < all.size() && std::memcmp(all[next].local, v.local, sizeof v.local) != 0) next++;
        ASSERT_LT(next, all.size()) << "a sent vertex out of order";
        EXPECT_GE(v.local[2], 128 - runOfCells) << "a run lying behind the camera was sent";
        next++;
    }

    StartGlRecord();
    DrawHeightField(0, 0, 0, 1, 26, 1, 1, 0); // a slot the table does not hold
    StopGlRecord();
    EXPECT_TRUE(glRecord.vertices.empty());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Reads the viewport after drawing draw() over a cleared frame.
std::vector<unsigned char> Render(const std::function<void()>& draw) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    glFinish();
    std::vector<unsigned char> pixels(320 * 240 * 4);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(GeomTest, CachedHeightFieldDrawsTheImmediatePicture) {
    FillHeightMap([](int c, int r) { return (c * 7 + r * 13 + (c * r) % 31) % 256; });
    // A small checker texture so that texture coordinates show in the picture.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    unsigned char texels[8 * 8 * 3];
    for (int i = 0; i < 64; i++) {
        unsigned char on = ((i % 8) + (i / 8)) % 2 ? 250 : 30;
        texels[i * 3] = on;
        texels[i * 3 + 1] = 255 - on;
        texels[i * 3 + 2] = (unsigned char)(i * 4);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -0.75, 0.75, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glColor3f(0.9f, 0.8f, 0.7f);
    // Modes in turn from above the field, then mode 0 again standing on it as the terrain scene does,
    // where most runs of cells lie outside the view.
    std::vector<unsigned char> cachedBefore[3];
    int view = 0;
    for (unsigned char mode : {0, 1, 2, 0, 0}) {
        glLoadIdentity();
        if (view++ < 4) {
            glRotatef(30, 1, 0, 0);
            glTranslatef(0, -60, -120);
        } else {
            glRotatef(109, 0, 1, 0);
            glTranslatef(0, -6, 0);
        }
        const float heightScale = 26, cellX = 1, cellZ = 0.8f;
        auto reference = [&] {
            glPushMatrix();
            glTranslatef(3 - 128.0 * cellX, -8, 4 - 128.0 * cellZ);
            glBegin(GL_QUADS);
            auto h = [&](int c, int r) {
                return heightScale * (double)heightMapTable[0][(r * 256 + c) * 3] / 255;
            };
            for (int i = 0; i < 255; i++) {
                for (int j = 0; j < 255; j++) {
                    const int corner[4][2] = {{i + 1, j}, {i, j}, {i, j + 1}, {i + 1, j + 1}};
                    const float fixed[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
                    for (int v = 0; v < 4; v++) {
                        int c = corner[v][0], r = corner[v][1];
                        if (mode == 0) glTexCoord2f(c / 255.0, r / 255.0);
                        if (mode == 1) glTexCoord2fv(fixed[v]);
                        glVertex3f((double)c * cellX, h(c, r), (double)r * cellZ);
                    }
                }
            }
            glEnd();
            glPopMatrix();
        };
        glTexCoord2f(0.3f, 0.6f); // what mode 2 draws with
        std::vector<unsigned char> expected = Render(reference);
        glTexCoord2f(0.3f, 0.6f);
        std::vector<unsigned char> actual =
            Render([&] { DrawHeightField(3, -8, 4, 0, heightScale, cellX, cellZ, mode); });
        int lit = 0;
        for (size_t i = 0; i < expected.size(); i += 4) lit += expected[i] != 0;
        EXPECT_GT(lit, 320 * 60) << "the field should fill much of the view";
        // Mesa's immediate mode is not bit-reproducible against itself: the same quads drawn again after
        // other draws can differ in a handful of edge pixels (its vertex buffer wraps at other places).
        // The cached arrays must match within that noise; anything wrong in them differs by thousands.
        int differing = 0;
        for (size_t i = 0; i < expected.size(); i += 4) {
            differing += std::memcmp(&expected[i], &actual[i], 4) != 0;
        }
        EXPECT_LE(differing, 16) << "texMode " << int(mode);
        if (!cachedBefore[mode].empty() && view <= 4) {
            EXPECT_TRUE(cachedBefore[mode] == actual) << "texMode " << int(mode);
        }
        cachedBefore[mode] = actual;
    }
    glDeleteTextures(1, &texture);
}

TEST_F(GeomTest, SineBulbProfile) {
    StartGlRecord();
    DrawSineBulb(0, 1, 0, 24, 8, 6, 0.5f, 30, 0, 0);
    StopGlRecord();
    ASSERT_EQ(RecordedCount(GL_QUADS), 4 * 8 * 6);
    for (int q = 0; q < 48; q++) {
        const RecordedVertex* v = &glRecord.vertices[4 * q];
        int k = q / 8;
        EXPECT_NEAR(std::hypot(v[0].local[0], v[0].local[2]), std::sin(30 * k / degree), 1e-6);
        EXPECT_NEAR(std::hypot(v[3].local[0], v[3].local[2]), std::sin(30 * (k + 1) / degree), 1e-6);
        EXPECT_FLOAT_EQ(v[0].local[1], 1 + 0.5f * k);
    }
    // Closed at both ends: ring 0 and ring 6 collapse onto the axis.
    EXPECT_NEAR(std::hypot(glRecord.vertices.back().local[0], glRecord.vertices.back().local[2]), 0, 1e-6);
    StartGlRecord();
    DrawSineBulb(0, 0, 0, 0, 4, 2, 1, 90, 1, 90);
    StopGlRecord();
    EXPECT_FLOAT_EQ(glRecord.vertices[2].local[1], 2); // ring 1: 1 * 1 + sin 90
    EXPECT_FLOAT_EQ(glRecord.vertices[0].tex[0], -0.25f);
    EXPECT_FLOAT_EQ(glRecord.vertices[0].tex[1], -1);
}

TEST_F(GeomTest, HelixBandQuads) {
    SeeEverything();
    struct Case {
        float step;
        int length;
        float wobble;
        int quads;
    };
    // 100 single-precision steps of 0.2 sum to 20.000003: not below 20, so the loop stops at 100.
    const Case cases[] = {{0.2f, 20, 0, 100}, {0.5f, 2, 1, 4},  {0.3f, 1, 0, 4},
                          {0.2f, 0, 0, 0},    {0.2f, -4, 0, 0}, {0, 5, 0, 0}};
    for (const Case& c : cases) {
        StartGlRecord();
        DrawHelixBand(1, 2, 3, 4, 0.5f, c.step, 0.1f, c.length, 0.25f, c.wobble);
        StopGlRecord();
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * c.quads) << c.step << " " << c.length;
    }
    StartGlRecord();
    DrawHelixBand(1, 2, 3, 4, 0.5f, 0.5f, 2, 2, 0.25f, -1);
    StopGlRecord();
    // First quad: bottom at s = 0 one step low, wobble by |wobble| * s around a unit circle.
    const RecordedVertex* v = glRecord.vertices.data();
    EXPECT_NEAR(v[0].local[0], 1 + 4 * std::sin(0.25) + std::sin(0.25), 1e-5);
    EXPECT_NEAR(v[0].local[1], 2 - 2 * 0.5 - 0.5, 1e-6);
    EXPECT_NEAR(v[3].local[1], 2 - 2 * 0.5, 1e-6);
    EXPECT_NEAR(v[2].local[2], 3 + 4 * std::cos(0.75) + std::cos(0.25 + 0.5), 1e-5);
    EXPECT_NEAR(v[2].local[1], 2, 1e-6);
    EXPECT_FLOAT_EQ(v[1].tex[1], 1);
}

} // namespace
