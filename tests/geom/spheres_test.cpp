/*
 * Checks the sphere drawing routines by recording the GL calls each one makes between
 * StartGlRecord and StopGlRecord, then comparing the recorded vertices, colours, texture
 * coordinates and call counts with values worked out by hand. Where bumps use the random
 * generator, Srand fixes the seed and RandState is compared before and after, so the number of
 * draws is tested as well as their effect. The skip routines are checked against drawing by
 * starting both from the same seed, colour and texture coordinate. The shared brightness global is
 * set by some tests and put back to 1 afterwards.
 */
#include <GL/gl.h>
#include <cmath>
#include <functional>

#include "base/runtime.h"
#include "geom/geom.h"
#include "tests/geom/gl_record.h"

namespace {

// Degrees per radian, so angle / degree turns degrees into radians.
const double degree = 57.29577951308232;

// The table expects half of slices × stacks quads, for example 16 × 8 gives 64. A bumpy sphere
// makes one random draw per grid point, (slices + 1) × (stacks + 1), for example 17 × 9 for 16 ×
// 8. A smooth one makes none.
TEST_F(GeomTest, SphereQuadCountsAndRandCalls) {
    struct Case {
        float slices, stacks, bumpiness;
        int quads, randCalls;
    };
    const Case cases[] = {
        {16, 8, 0, 64, 0},         {24, 12, 0, 144, 0},  {12, 24, 0, 144, 0},
        {16, 8, 0.5f, 64, 17 * 9}, {4, 4, 0.07f, 8, 25}, {48, 24, 0.07f, 576, 49 * 25},
    };
    for (const Case& c : cases) {
        // The same seed each time makes RandCallsBetween count only this sphere's draws.
        Srand(77);
        unsigned before = RandState();
        StartGlRecord();
        DrawSphere(0, 0, 0, 0, 0, 0, 1, 1, 1, c.slices, c.stacks, 1, 1, c.bumpiness);
        StopGlRecord();
        // RecordedCount counts vertices, so it is four per quad.
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * c.quads) << c.slices << " x " << c.stacks;
        EXPECT_EQ(RandCallsBetween(before, RandState()), c.randCalls);
        // All quads of one sphere must share a single glBegin.
        EXPECT_EQ(RecordedCalls(callBegin), 1);
    }
}

// The box holds every vertex drawn, and the skip leaves the generator and the texture coordinate where
// drawing leaves them: turned ellipsoids, bumps of either sign, steps that do not divide the turn, a
// table's worth of bumps and more, and a sphere too finely cut to draw, which still draws its bumps.
TEST_F(GeomTest, SphereBoxHoldsWhatIsDrawnAndTheSkipLeavesWhatDrawingLeaves) {
    struct Case {
        float x, y, z, rotX, rotY, rotZ, radiusX, radiusY, radiusZ, slices, stacks, texU, texV, bumpiness;
    };
    // The third case has fractional slices and stacks and negative bumps. The fifth has more grid
    // points than a bump table would hold.
    const Case cases[] = {
        {3, -8, 12, 0, 0, 0, 0.6f, 0.6f, 0.6f, 24, 12, 0.4f, 0.4f, 0.07f},
        {-1, 2, 0.5f, 30, 45, 60, 2, 0.5f, 1, 16, 8, 1, 1, 0.5f},
        {0, 0, -4, 90, 0, 10, 1, 3, 1, 7.5f, 5.5f, 2, 3, -0.3f},
        {5, 5, 5, 0, 20, 0, 1.5f, 1.5f, 1.5f, 9, 7, 0.25f, 0.75f, 0},
        {0, 1, 0, 10, 10, 10, 1, 1, 1, 200, 130, 1, 1, 0.2f},
        {0, 0, 0, 0, 0, 0, 1, 1, 1, 1e9f, 8, 1, 1, 0.1f},
    };
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 4242u}) {
            // Drawing and skipping both start from the same odd texture coordinate, so any
            // difference in what they leave behind shows.
            glTexCoord2f(-5, -5);
            Srand(seed);
            StartGlRecord();
            DrawSphere(c.x, c.y, c.z, c.rotX, c.rotY, c.rotZ, c.radiusX, c.radiusY, c.radiusZ, c.slices,
                       c.stacks, c.texU, c.texV, c.bumpiness);
            StopGlRecord();
            // Taken straight after drawing, so nothing called later can shift it.
            unsigned drawnState = RandState();
            float drawn[4];
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, drawn);
            double low[3], high[3];
            // SphereBox is given no rotation, so its box must hold the ellipsoid at each of the
            // turns tested.
            SphereBox(c.x, c.y, c.z, c.radiusX, c.radiusY, c.radiusZ, c.bumpiness, low, high);
            for (const RecordedVertex& v : glRecord.vertices)
                for (int axis = 0; axis < 3; axis++) {
                    EXPECT_GE(v.eye[axis], low[axis]) << c.slices << " slices, axis " << axis;
                    EXPECT_LE(v.eye[axis], high[axis]) << c.slices << " slices, axis " << axis;
                }
            glTexCoord2f(-5, -5);
            Srand(seed);
            // The skip starts from the same seed, so it must make exactly the draws that drawing
            // made.
            SkipSphere(c.slices, c.stacks, c.texU, c.texV, c.bumpiness);
            float skipped[4];
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, skipped);
            EXPECT_EQ(RandState(), drawnState) << c.slices << " slices";
            EXPECT_EQ(skipped[0], drawn[0]) << c.slices << " slices";
            EXPECT_EQ(skipped[1], drawn[1]) << c.slices << " slices";
        }
    }
}

// The chain's box holds it at any phase, and the skip leaves the colour and texture coordinate that
// drawing it leaves, in both colour modes.
TEST_F(GeomTest, SphereChainBoxHoldsItAndTheSkipLeavesWhatDrawingLeaves) {
    // Shared with other tests and put back to 1 at the end.
    brightness = 0.7f;
    for (int count : {25, 15, 1}) {
        for (unsigned char mode : {0, 1}) {
            for (float phase : {0.0f, 37.5f, 130.0f, 250.0f}) {
                glColor3f(0.9f, 0.8f, 0.7f);
                glTexCoord2f(-5, -5);
                StartGlRecord();
                DrawSphereChain(1, 10, -5, count, phase, mode);
                StopGlRecord();
                float colour[4], coord[4];
                glGetFloatv(GL_CURRENT_COLOR, colour);
                glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coord);
                double low[3], high[3];
                // The box is given no phase, so the same box must hold the chain at all four
                // phases.
                SphereChainBox(1, 10, -5, count, low, high);
                for (const RecordedVertex& v : glRecord.vertices)
                    for (int axis = 0; axis < 3; axis++) {
                        EXPECT_GE(v.eye[axis], low[axis]) << count << " spheres, phase " << phase;
                        EXPECT_LE(v.eye[axis], high[axis]) << count << " spheres, phase " << phase;
                    }
                glColor3f(0.9f, 0.8f, 0.7f);
                glTexCoord2f(-5, -5);
                SkipSphereChain(count, mode);
                float skippedColour[4], skippedCoord[4];
                glGetFloatv(GL_CURRENT_COLOR, skippedColour);
                glGetFloatv(GL_CURRENT_TEXTURE_COORDS, skippedCoord);
                // Only red, green and blue are compared for colour, and only s and t for the
                // texture coordinate.
                for (int i = 0; i < 3; i++) EXPECT_EQ(skippedColour[i], colour[i]) << count << " spheres";
                for (int i = 0; i < 2; i++) EXPECT_EQ(skippedCoord[i], coord[i]) << count << " spheres";
            }
        }
    }
    brightness = 1.0f;
}

// The sphere has radii 2, 3 and 4 and no bumps, so each local vertex lies on the ellipsoid. Eye x
// minus local x is the centre's 1, so there is a shift but no turn.
TEST_F(GeomTest, SmoothSphereIsAnExactEllipsoid) {
    StartGlRecord();
    DrawSphere(1, 2, 3, 0, 0, 0, 2, 3, 4, 24, 12, 2, 1, 0);
    StopGlRecord();
    for (const RecordedVertex& v : glRecord.vertices) {
        double e =
            std::pow(v.local[0] / 2.0, 2) + std::pow(v.local[1] / 3.0, 2) + std::pow(v.local[2] / 4.0, 2);
        EXPECT_NEAR(e, 1, 1e-5);
        EXPECT_NEAR(v.eye[0] - v.local[0], 1, 1e-5);
    }
    // Swept from the top pole down, longitude 0 on the -z side; texture 2 times around, once pole to pole.
    const RecordedVertex& first = glRecord.vertices[0];
    EXPECT_NEAR(first.local[1], 3 * std::sin(120 / degree), 1e-5);
    EXPECT_NEAR(first.local[2], 4 * std::cos(120 / degree), 1e-5);
    // With 12 stacks each step is 30 degrees, so one step from the pole gives v = 30 / 180.
    EXPECT_FLOAT_EQ(first.tex[1], 30 / 180.0f);
    // With 24 slices a step is 15 degrees, and texU 2 repeats the texture twice around, giving 2 ×
    // 15 / 360.
    EXPECT_FLOAT_EQ(glRecord.vertices[1].tex[0], 2 * 15 / 360.0f);
    // Vertex 3 is the top pole, at radiusY 3.
    EXPECT_NEAR(glRecord.vertices[3].local[1], 3, 1e-6);
}

TEST_F(GeomTest, BumpySphereRepeatsAndClosesItsSeam) {
    Srand(5);
    StartGlRecord();
    DrawSphere(0, 0, 0, 0, 0, 0, 1, 1, 1, 16, 8, 1, 1, 0.5f);
    StopGlRecord();
    // The first run is copied so that the second run with the same seed can be compared vertex by
    // vertex.
    std::vector<RecordedVertex> first = glRecord.vertices;
    Srand(5);
    StartGlRecord();
    DrawSphere(0, 0, 0, 0, 0, 0, 1, 1, 1, 16, 8, 1, 1, 0.5f);
    StopGlRecord();
    ASSERT_EQ(first.size(), glRecord.vertices.size());
    int lumpy = 0;
    for (size_t i = 0; i < first.size(); i++) {
        for (int a = 0; a < 3; a++) EXPECT_EQ(first[i].local[a], glRecord.vertices[i].local[a]);
        double horizontal = std::hypot(first[i].local[0], first[i].local[2]);
        double smooth = std::sqrt(std::fmax(0.0, 1 - first[i].local[1] * first[i].local[1]));
        // A vertex counts as lumpy when it lies more than 1% outside the smooth unit sphere at its
        // height.
        lumpy += horizontal > smooth * 1.01;
        // With bumpiness 0.5, no vertex may lie beyond 1.5 times the smooth radius.
        EXPECT_LE(horizontal, smooth * 1.5 + 1e-6);
    }
    EXPECT_GT(lumpy, 0);
    // Per band of 16 quads: the last quad's edge at 360 degrees meets the first quad's edge at 0.
    for (size_t band = 0; band < 4; band++) {
        // Each band holds 16 quads of 4 vertices, which is 64 vertices, and the last quad starts
        // at vertex 60.
        const RecordedVertex* q = &first[band * 64];
        const RecordedVertex* last = &first[band * 64 + 60];
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(last[1].local[a], q[0].local[a], 1e-5);
            EXPECT_NEAR(last[2].local[a], q[3].local[a], 1e-5);
        }
    }
}

TEST_F(GeomTest, BandedSphereColoursPerLatitudeRow) {
    StartGlRecord();
    DrawBandedSphere(0, 0, 0, 0, 0, 0, 1, 1, 1, 8, 12, 1, 1, 0, 1, 0.5f, 2);
    StopGlRecord();
    // 8 slices and 12 stacks give 8 × 6 = 48 quads.
    ASSERT_EQ(RecordedCount(GL_QUADS), 4 * 8 * 6);
    // Band from 90 to 120 degrees: the upper row (vertices 1, 2) has 0.5 cos 240 + 0.45, the lower
    // row (the pole) -0.05, passed on negative.
    const RecordedVertex* q = glRecord.vertices.data();
    double upper = 0.5 * std::cos(240 / degree) + 0.45;
    EXPECT_NEAR(q[0].colour[0], upper, 1e-6);
    EXPECT_NEAR(q[1].colour[1], 0.5 * upper, 1e-6);
    // Negative colours are recorded as passed, without clamping.
    EXPECT_NEAR(q[2].colour[0], -0.05, 1e-6);
    EXPECT_NEAR(q[3].colour[2], -0.1, 1e-6);
    // Band from 180 to 210: the equator row (vertices 3, 4) is the brightest, 0.95.
    EXPECT_NEAR(glRecord.vertices[3 * 32].colour[0], 0.7, 1e-6);
    EXPECT_NEAR(glRecord.vertices[3 * 32 + 2].colour[0], 0.95, 1e-6);
}

TEST_F(GeomTest, SphereChainCountsRadiiAndColour) {
    struct Case {
        int count;
        float phase;
        int spheres;
    };
    // The number of spheres drawn is (count + 1) / 2 in whole numbers, for example 15 gives 8 and
    // 2 gives 1.
    const Case cases[] = {{0, 0, 0}, {1, 30, 1}, {15, 5, 8}, {2, 0, 1}, {3, 0, 2}};
    for (const Case& c : cases) {
        brightness = 0.5f;
        StartGlRecord();
        DrawSphereChain(1, 2, 3, c.count, c.phase, 0);
        StopGlRecord();
        // Each sphere in the chain is 64 quads.
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * 64 * c.spheres) << c.count;
        if (c.spheres == 0) continue;
        EXPECT_FLOAT_EQ(glRecord.vertices[0].colour[0], 0.05f);
        // The first sphere hangs at the chain's origin, swayed by 1/40, radius 0.2 + sin(phase)/40.
        double cy = 2 - std::sin(c.phase / degree) / 40;
        double cz = 3 + std::cos(c.phase / degree) / 40;
        double radius = 0.2 + std::sin(c.phase / degree) / 40;
        // The first 256 vertices, 64 quads of 4, belong to the first sphere.
        for (int i = 0; i < 256; i++) {
            const RecordedVertex& v = glRecord.vertices[i];
            EXPECT_NEAR(std::sqrt(std::pow(v.eye[0] - 1, 2) + std::pow(v.eye[1] - cy, 2) +
                                  std::pow(v.eye[2] - cz, 2)),
                        radius, 1e-5);
        }
    }
    brightness = 1;
    StartGlRecord();
    // Colour mode 1 at brightness 1, with three links, draws two spheres.
    DrawSphereChain(0, 0, 0, 3, 0, 1);
    StopGlRecord();
    EXPECT_FLOAT_EQ(glRecord.vertices[0].colour[1], 0.1f);
    // The second sphere (k = 2) hangs 2/60 lower, with radius 0.2 + 2/30 + sin 30/40.
    double maxY = -1e9;
    // Vertices 256 to 511 are the second sphere, and its highest point is its centre plus its
    // radius.
    for (int i = 256; i < 512; i++) maxY = std::fmax(maxY, glRecord.vertices[i].eye[1]);
    double centreY = -std::sin(20 / degree) / 40 - 2 / 60.0;
    EXPECT_NEAR(maxY, centreY + 0.2 + 2 / 30.0 + std::sin(30 / degree) / 40, 1e-5);
}

// Each call must leave the matrix stack where it found it and never pop below it. It must close
// every glBegin and raise no GL error. The calls include a negative radius, 127 × 127 cuts and
// fractional cuts.
TEST_F(GeomTest, SpheresLeaveMatricesAndBeginsBalanced) {
    const std::function<void()> calls[] = {
        [] { DrawSphere(1, 2, 3, 10, 20, 30, 1, 2, 3, 7, 5, 1, 1, 0.3f); },
        [] { DrawBandedSphere(0, 0, 0, 0, 0, 0, -1, 1, 1, 12, 24, 2, 2, 0, 1, 1, 1); },
        [] { DrawSphereChain(0, 5.2f, 0, 15, 5, 0); },
        [] { DrawSphere(0, 0, 0, 0, 0, 0, 1, 1, 1, 127, 127, 1, 1, 0); },
        [] { DrawSphere(0, 0, 0, 0, 0, 0, 1, 1, 1, 7.5f, 3.3f, 1, 1, 0.0005f); },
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

} // namespace
