/*
 * Tests the cone drawers by recording the GL calls they make and checking vertex positions,
 * texture coordinates, random draws and matrix balance. Each check starts a recording, draws,
 * stops, then reads glRecord's vertices or calls. The box functions must hold every recorded
 * vertex, and each skip must leave the generator, current texture coordinate and binding where
 * drawing leaves them, so that a skipped cone does not change what is drawn after it.
 */
#include <GL/gl.h>
#include <cmath>
#include <functional>

#include "base/runtime.h"
#include "geom/geom.h"
#include "tests/geom/gl_record.h"
#include "texgen/texgen.h"

namespace {

// Distance in the x–z plane from a vertical axis through (cx, cz), ignoring height, so a vertex on
// a ring gives that ring's radius.
double RadiusAround(const RecordedVertex& v, double cx, double cz) {
    return std::hypot(v.local[0] - cx, v.local[2] - cz);
}

TEST_F(GeomTest, CurlingConeFourSlicesTwoSegments) {
    StartGlRecord();
    DrawCurlingCone(0, 0, 0, 1, 4, 2, 1, 0, 0);
    StopGlRecord();
    // Four slices by two segments make eight quads; RecordedCount counts vertices, so 8 × 4 = 32.
    ASSERT_EQ(RecordedCount(GL_QUADS), 32);
    for (int q = 0; q < 8; q++) {
        const RecordedVertex* v = &glRecord.vertices[4 * q];
        // The radius falls linearly from 1 at y = 0 to 0.5 at y = 1 and 0 at the tip, y = 2; quads
        // 0 to 3 form the lower segment, 4 to 7 the upper.
        double lower = q < 4 ? 1 : 0.5, upper = q < 4 ? 0.5 : 0;
        EXPECT_FLOAT_EQ(v[0].local[1], q < 4 ? 0 : 1);
        EXPECT_FLOAT_EQ(v[2].local[1], q < 4 ? 1 : 2);
        EXPECT_NEAR(RadiusAround(v[0], 0, 0), lower, 1e-6);
        EXPECT_NEAR(RadiusAround(v[1], 0, 0), lower, 1e-6);
        EXPECT_NEAR(RadiusAround(v[2], 0, 0), upper, 1e-6);
        EXPECT_NEAR(RadiusAround(v[3], 0, 0), upper, 1e-6);
    }
    // Texture: shifted back one slice, starting one segment below the base.
    const float tex[4][2] = {{-0.25f, -1}, {0, -1}, {0, 0}, {-0.25f, 0}};
    for (int v = 0; v < 4; v++) {
        EXPECT_FLOAT_EQ(glRecord.vertices[v].tex[0], tex[v][0]);
        EXPECT_FLOAT_EQ(glRecord.vertices[v].tex[1], tex[v][1]);
    }
    // The last quad's third vertex lies on the top row, so its t coordinate reaches 1.
    EXPECT_FLOAT_EQ(glRecord.vertices[28 + 2].tex[1], 1);
}

TEST_F(GeomTest, CurlingConeTipFollowsTheBend) {
    struct Case {
        float bend, phase;
        unsigned segments;
        double tipX, tipZ; // from the axis, radians: (-bend sin(phase + N), -bend cos(phase + N))
    };
    const Case cases[] = {
        {1, 0, 4, -std::sin(4.0), -std::cos(4.0)},
        {0.5f, 1, 3, -0.5 * std::sin(4.0), -0.5 * std::cos(4.0)},
        {0, 2, 5, 0, 0},
    };
    for (const Case& c : cases) {
        StartGlRecord();
        DrawCurlingCone(10, 20, 30, 0.3f, 3, c.segments, 0.5f, c.bend, c.phase);
        StopGlRecord();
        // Three slices per segment, four vertices per quad.
        ASSERT_EQ(RecordedCount(GL_QUADS), 4 * 3 * (int)c.segments);
        // The last vertex recorded lies on the tip ring, whose radius is zero, so it marks where
        // the bend carried the tip.
        const RecordedVertex& tip = glRecord.vertices.back();
        EXPECT_NEAR(tip.local[0], 10 + c.tipX, 1e-5);
        // The tip's height is the base y plus the segment height 0.5 times the segment count, e.g.
        // 20 + 0.5 × 4 = 22.
        EXPECT_NEAR(tip.local[1], 20 + 0.5 * c.segments, 1e-5);
        EXPECT_NEAR(tip.local[2], 30 + c.tipZ, 1e-5);
    }
    // These two lines pin the sign of the expected offsets: with bend 1 and phase 0 over 4
    // segments the tip lands near (0.757, 0.654).
    EXPECT_NEAR(-std::sin(4.0), 0.757, 1e-3);
    EXPECT_NEAR(-std::cos(4.0), 0.654, 1e-3);
    StartGlRecord();
    // With zero segments nothing at all is sent.
    DrawCurlingCone(0, 0, 0, 1, 4, 0, 1, 0, 0);
    StopGlRecord();
    EXPECT_TRUE(glRecord.vertices.empty());
}

TEST_F(GeomTest, WavyConeRadiusPulses) {
    StartGlRecord();
    DrawWavyCone(0, 0, 0, 2, 4, 4, 1, 0, 0, 1);
    StopGlRecord();
    // Four slices by four segments are 16 quads, 64 vertices.
    ASSERT_EQ(RecordedCount(GL_QUADS), 64);
    // Ring k has radius (2/4) sin(k) (4 - k): zero at the base and at the tip.
    for (int q = 0; q < 16; q++) {
        const RecordedVertex* v = &glRecord.vertices[4 * q];
        // Quads go segment by segment, four slices each, so q / 4 is the ring at the quad's
        // bottom.
        int k = q / 4;
        // fabs because a hypot is never negative while the sine can be; e.g. ring 1 has radius 0.5
        // × sin 1 × 3 ≈ 1.262.
        EXPECT_NEAR(RadiusAround(v[0], 0, 0), std::fabs(0.5 * std::sin(k) * (4 - k)), 1e-5);
        EXPECT_NEAR(RadiusAround(v[3], 0, 0), std::fabs(0.5 * std::sin(k + 1) * (3 - k)), 1e-5);
    }
    // Negative scale: a second circle laid with sine and cosine exchanged.
    StartGlRecord();
    DrawWavyCone(0, 0, 0, 1, 4, 2, 1, 0, 0.5f, -0.3f);
    StopGlRecord();
    const RecordedVertex& v = glRecord.vertices[0]; // angle 0, ring 0
    // Expected z of the first vertex at angle 0, where the second circle puts the sine term.
    double s = 1.0 / 2 * -0.3 * std::sin(0.5) * 2;
    EXPECT_NEAR(v.local[0], 0 + 1 * (-0.1) * 2 / 2, 1e-6); // cos 0 * K
    EXPECT_NEAR(v.local[2], s, 1e-6);
}

TEST_F(GeomTest, ClustersDrawTheirRandomNumbersInOrder) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        unsigned seededWith; // 0: the call keeps the caller's sequence
        int randCalls, quads;
    };
    const Case cases[] = {
        {"tuft", [] { DrawConeTuft(0, 0, 0, 0, 0, 0, 12, 0.5f, 1); }, 0, 120, 30 * 3 * 12},
        {"tuft of 2", [] { DrawConeTuft(1, 2, 3, 10, 20, 30, 2.9f, 1, 0); }, 0, 120, 30 * 3 * 2},
        {"plant", [] { DrawConePlant(0, 0, 0, 0, 0, 0, 5, 42, 0.3f, 4, 0.5f); }, 42, 66, 30 * 3 * 4 + 8 * 6},
        {"wheel", [] { DrawConeWheel(0, 0, 0, 0, 0, 0); }, 0, 0, 15 * 2 * 3 * 6},
    };
    for (const Case& c : cases) {
        // Seeding 1234 first makes before the state a caller would hand over; a drawer that seeds
        // itself is instead measured from Srand(seededWith), and reseeding 1234 before the draw
        // shows it really does reseed.
        Srand(1234);
        unsigned before = c.seededWith ? (Srand(c.seededWith), RandState()) : RandState();
        Srand(1234);
        StartGlRecord();
        c.draw();
        StopGlRecord();
        EXPECT_EQ(RandCallsBetween(before, RandState()), c.randCalls) << c.name;
        EXPECT_EQ(RecordedCount(GL_QUADS), 4 * c.quads) << c.name;
        // depth and lowest at zero mean every push was popped and the stack never went below where
        // it began.
        EXPECT_EQ(glRecord.depth, 0) << c.name;
        EXPECT_EQ(glRecord.lowest, 0) << c.name;
    }
}

TEST_F(GeomTest, TuftConesFollowTheDraws) {
    // The first cone's radius, height and bend come from the second to fourth draws of the sequence.
    Srand(99);
    // The first draw goes to something other than the three read below.
    Rand();
    int r1 = Rand(), r2 = Rand(), r3 = Rand();
    Srand(99);
    StartGlRecord();
    DrawConeTuft(0, 0, 0, 0, 0, 0, 3, 2, 0);
    StopGlRecord();
    // Radius and height ranges as the tuft maps them: r3 % 300 gives 0.06 to 0.359, and r2 % 150
    // gives 0.85 to 0.999 times the tuft height 2.
    double radius = r3 % 300 / 1000.0 + 0.06;
    double height = (r2 % 150 / 1000.0 + 0.85) * 2;
    const RecordedVertex* cone = glRecord.vertices.data();
    EXPECT_NEAR(RadiusAround(cone[0], 0, 0), radius, 1e-5);
    EXPECT_NEAR(cone[2].local[1], height, 1e-5);
    // Vertex 35 closes the first cone's nine quads; its horizontal distance from the origin is the
    // bend.
    const RecordedVertex& tip = glRecord.vertices[4 * 3 * 3 - 1];
    double bend = r1 % 1000 / 1000.0;
    EXPECT_NEAR(std::hypot(tip.local[0], tip.local[2]), bend, 1e-5);
}

TEST_F(GeomTest, PlantRepeatsPerSeedAndBindsRust) {
    GLuint name = 0;
    glGenTextures(1, &name);
    // Slot 4 is the texture the plant binds; a real name lets the binding be read back.
    textureTable[4] = name;
    std::vector<RecordedVertex> runs[3];
    const float phases[3] = {0.25f, 0.25f, 0.75f};
    for (int r = 0; r < 3; r++) {
        // Unbinding before each run shows the plant binds the texture itself rather than
        // inheriting it.
        glBindTexture(GL_TEXTURE_2D, 0);
        StartGlRecord();
        DrawConePlant(1, 0, 2, 0, 30, 0, 6, 7, phases[r], 3, 0.6f);
        StopGlRecord();
        runs[r] = glRecord.vertices;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, name);
    }
    // Runs 0 and 1 share seed 7 and phase 0.25, so every eye-space position must match exactly.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); i++) {
        for (int a = 0; a < 3; a++) ASSERT_EQ(runs[0][i].eye[a], runs[1][i].eye[a]);
    }
    // The stem (the last 8 x 7 quads) starts at the plant's foot whatever the phase.
    const RecordedVertex& stemBase = runs[2][runs[2].size() - 8 * 7 * 4];
    EXPECT_FLOAT_EQ(stemBase.local[1], 0);
    EXPECT_EQ(runs[2].back().texture, name);
    // Changing only the phase must move the first vertex, so the phase reaches the geometry.
    EXPECT_NE(runs[0].front().eye[0], runs[2].front().eye[0]);
    textureTable[4] = 0;
    glDeleteTextures(1, &name);
}

// Each drawer against its box and its skip: every vertex drawn lies in the box (in the caller's frame,
// whatever the generator gave), and skipping leaves the generator, the texture coordinate and the
// binding where drawing leaves them.
TEST_F(GeomTest, ConeBoxesHoldWhatIsDrawnAndSkipsLeaveWhatDrawingLeaves) {
    GLuint name = 0;
    glGenTextures(1, &name);
    textureTable[4] = name;
    struct Case {
        const char* what;
        std::function<void()> draw, skip;
        std::function<void(double*, double*)> box;
    };
    const Case cases[] = {
        {"curling", [] { DrawCurlingCone(1, 2, 3, 0.7f, 5, 9, 0.6f, 1.3f, 4); }, [] { SkipCone(5, 9); },
         [](double* l, double* h) { CurlingConeBox(1, 2, 3, 0.7f, 9, 0.6f, 1.3f, l, h); }},
        {"curling, three slices", [] { DrawCurlingCone(-4, 0, 9, 1.4f, 3, 4, 1, -0.8f, 0.5f); },
         [] { SkipCone(3, 4); },
         [](double* l, double* h) { CurlingConeBox(-4, 0, 9, 1.4f, 4, 1, -0.8f, l, h); }},
        {"wavy, second circle", [] { DrawWavyCone(0, 1, 0, 1.2f, 6, 10, 0.4f, 0.9f, 2, -0.7f); },
         [] { SkipCone(6, 10); },
         [](double* l, double* h) { WavyConeBox(0, 1, 0, 1.2f, 10, 0.4f, 0.9f, -0.7f, l, h); }},
        {"wavy", [] { DrawWavyCone(3, 0, -2, 0.8f, 8, 7, 1, 0.2f, 6, 0.9f); }, [] { SkipCone(8, 7); },
         [](double* l, double* h) { WavyConeBox(3, 0, -2, 0.8f, 7, 1, 0.2f, 0.9f, l, h); }},
        {"tuft", [] { DrawConeTuft(5, 0, -6, 3, 7, 0, 12, 0.6f, 1.5f); }, [] { SkipConeTuft(12); },
         [](double* l, double* h) { ConeTuftBox(5, 0, -6, 12, 0.6f, l, h); }},
        {"plant", [] { DrawConePlant(-3, 0, 4, 0, 0, 0, 8, 70, 2.5f, 10, 0.75f); },
         [] { SkipConePlant(8, 70); },
         [](double* l, double* h) { ConePlantBox(-3, 0, 4, 8, 10, 0.75f, l, h); }},
    };
    // Several seeds, so that boxes and skips hold for differing random draws and not one lucky
    // sequence.
    for (unsigned seed : {1u, 77u, 4242u}) {
        for (const Case& c : cases) {
            // The binding and texture coordinate are reset before both drawing and skipping, so
            // any difference afterwards comes from the call alone.
            glBindTexture(GL_TEXTURE_2D, 0);
            glTexCoord2f(-5, -5);
            Srand(seed);
            StartGlRecord();
            c.draw();
            StopGlRecord();
            ASSERT_FALSE(glRecord.vertices.empty()) << c.what;
            unsigned drawnState = RandState();
            float drawnCoord[4];
            GLint drawnTexture = 0;
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, drawnCoord);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &drawnTexture);
            double low[3], high[3];
            c.box(low, high);
            for (const RecordedVertex& v : glRecord.vertices)
                for (int axis = 0; axis < 3; axis++) {
                    EXPECT_GE(v.eye[axis], low[axis]) << c.what << ", seed " << seed << ", axis " << axis;
                    EXPECT_LE(v.eye[axis], high[axis]) << c.what << ", seed " << seed << ", axis " << axis;
                }
            glBindTexture(GL_TEXTURE_2D, 0);
            glTexCoord2f(-5, -5);
            Srand(seed);
            c.skip();
            float skippedCoord[4];
            GLint skippedTexture = 0;
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, skippedCoord);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &skippedTexture);
            // The skip must consume exactly as many random numbers as drawing does, or every later
            // random object would change.
            EXPECT_EQ(RandState(), drawnState) << c.what;
            EXPECT_EQ(skippedCoord[0], drawnCoord[0]) << c.what;
            EXPECT_EQ(skippedCoord[1], drawnCoord[1]) << c.what;
            EXPECT_EQ(skippedTexture, drawnTexture) << c.what;
        }
    }
    textureTable[4] = 0;
    glDeleteTextures(1, &name);
}

TEST_F(GeomTest, WheelArmsAtAnimTimeZero) {
    animTime = 0;
    StartGlRecord();
    DrawConeWheel(0, 0, 0, 0, 0, 0);
    StopGlRecord();
    // Each arm: three placement turns, then its own turn about X by g; then the joint turn by -2g.
    std::vector<float> armTurns, jointTurns;
    int seen = 0;
    for (const RecordedCall& c : glRecord.calls) {
        // Each arm opens with a matrix push, so the rotate count restarts there: the fourth rotate
        // is the arm's own turn and the fifth the joint's.
        if (c.kind == callPushMatrix) seen = 0;
        if (c.kind != callRotate) continue;
        seen++;
        if (seen == 4) armTurns.push_back(c.args[0]);
        if (seen == 5) jointTurns.push_back(c.args[0]);
    }
    ASSERT_EQ(armTurns.size(), 15u);
    for (int g = 0; g < 15; g++) {
        // 15 arms spaced 360 / 15 = 24 degrees apart; the joint turns back twice as far, −48 g.
        EXPECT_FLOAT_EQ(armTurns[g], 24.0f * g);
        EXPECT_FLOAT_EQ(jointTurns[g], -48.0f * g);
    }
    // Identical cones: every arm's first cone has the same local vertices except for its curl phase g.
    EXPECT_EQ(RecordedCount(GL_QUADS), 15 * 2 * 18 * 4);
}

} // namespace
