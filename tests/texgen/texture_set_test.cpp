// The texture recipe: slot-by-slot outcome of the reload rule, the loading steps, the state it
// leaves behind and the pinned contents of every final texture.
#include "tests/texgen/texgen_fixture.h"

#include "base/runtime.h"

#include <GL/glu.h>
#include <cmath>

class TextureSetTest : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        brightness = 0.25f;
        glColor3f(1, 0, 0);
        progressBefore = loadProgress;
        GenerateTextures();
        progressAfter = loadProgress;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundAfter);
        for (int i = 0; i < 5; i++) enabledAfter[i] = glIsEnabled(capabilities[i]);
        glGetFloatv(GL_CURRENT_COLOR, colourAfter);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
        brightnessAfter = brightness;
        // Read back before any test runs an operation, which would reload the bound texture.
        for (int slot = 0; slot < 13; slot++) textures[slot] = ReadTexture(textureTable[slot]);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    static constexpr GLenum capabilities[5] = {GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND, GL_TEXTURE_GEN_S,
                                               GL_TEXTURE_GEN_T};
    static float progressBefore, progressAfter, brightnessAfter;
    static GLint boundAfter;
    static GLboolean enabledAfter[5];
    static float colourAfter[4], modelviewAfter[16];
    static std::vector<unsigned char> textures[13];
};
std::vector<unsigned char> TextureSetTest::textures[13];
float TextureSetTest::progressBefore, TextureSetTest::progressAfter, TextureSetTest::brightnessAfter;
GLint TextureSetTest::boundAfter;
GLboolean TextureSetTest::enabledAfter[5];
float TextureSetTest::colourAfter[4], TextureSetTest::modelviewAfter[16];

TEST_F(TextureSetTest, EveryFinalTextureIsPinned) {
    // Any change to a generator, filter or the recipe shows up here.
    const unsigned int expected[13] = {0xf4b6517b, 0xbdfef753, 0x04dcd36b, 0x875d0a0a, 0x82230ac2,
                                       0x743d7c57, 0x86818680, 0x1a492220, 0x3bdbc986, 0x8adad39f,
                                       0xfe550dab, 0x3a2d7aa4, 0x3a2d7aa4};
    for (int slot = 0; slot < 13; slot++) EXPECT_EQ(Fnv1a(textures[slot]), expected[slot]) << "slot " << slot;
    std::vector<unsigned char> heights(heightMapValues);
    for (int i = 0; i < heightMapValues; i++) {
        ASSERT_GE(heightMapTable[0][i], 0);
        ASSERT_LE(heightMapTable[0][i], 255);
        heights[i] = (unsigned char)heightMapTable[0][i];
    }
    EXPECT_EQ(Fnv1a(heights), 0x3b682f1du);
}

TEST_F(TextureSetTest, ElevenNamesAndTheDefaultTextureTwice) {
    for (int slot = 0; slot < 11; slot++) {
        EXPECT_NE(textureTable[slot], 0u) << slot;
        for (int other = 0; other < slot; other++) EXPECT_NE(textureTable[slot], textureTable[other]);
    }
    EXPECT_EQ(textureTable[11], 0u);
    EXPECT_EQ(textureTable[12], 0u);
}

TEST_F(TextureSetTest, SlotThreeHoldsTheSeed15NoiseNotTheChecker) {
    ImagePtr noise = FilledImage(0);
    unsigned int scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    ValueNoise(noise.get(), 15, 0, 1, 40, 256);
    glDeleteTextures(1, &scratch);
    EXPECT_EQ(textures[texGreyNoise], RgbOf(noise.get()));
    // Slot 0 holds the checker: its two dark quadrants are copies of the same noise quadrant.
    const std::vector<unsigned char>& checker = textures[texQuadChecker];
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(checker[(y * 256 + x) * 3 + c], checker[((y + 128) * 256 + x + 128) * 3 + c]);
    EXPECT_NE(checker, textures[texGreyNoise]);
}

TEST_F(TextureSetTest, TheDefaultTextureHoldsTheGlow) {
    const std::vector<unsigned char>& glow = textures[12];
    EXPECT_EQ(textures[11], glow);
    EXPECT_EQ(glow[0], 0);
    EXPECT_EQ(glow[(128 * 256 + 128) * 3], 255);
    EXPECT_EQ(glow[(128 * 256 + 20) * 3], 0); // 108 from the centre, beyond both radii
}

TEST_F(TextureSetTest, ThirtyEightLoadingSteps) {
    EXPECT_EQ(progressAfter - progressBefore, 38.0f);
}

TEST_F(TextureSetTest, LeavesTheStateTheFirstSceneStartsFrom) {
    EXPECT_EQ(boundAfter, 0);
    const GLboolean expected[5] = {GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE};
    for (int i = 0; i < 5; i++) EXPECT_EQ(enabledAfter[i], expected[i]) << "capability " << i;
    EXPECT_FLOAT_EQ(colourAfter[0], 0.3f);
    EXPECT_FLOAT_EQ(colourAfter[1], 0.3f);
    EXPECT_FLOAT_EQ(colourAfter[2], 0.35f);
    for (int i = 0; i < 16; i++) EXPECT_EQ(modelviewAfter[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(brightnessAfter, 1.0f);
}

class LoadingScreenTest : public GlTest {};

// The bar divides by 37 although it is drawn 38 times: it reaches x = 8 at progress 36 and
// overshoots to 8.43 on the last frame.
TEST_F(LoadingScreenTest, BarEndFollowsTheProgress) {
    // The first frame clears once before the textures are built; the screen itself never clears.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (float progress : {0.0f, 18.0f, 36.0f, 37.0f}) {
        DrawLoadingScreen(progress);
        double modelview[16], projection[16];
        int viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The bar's middle, in eye coordinates: translated by (0, -6, -3), drawn at z = -10.
        double end = -8.0 + 16.0 * ((progress + 1.0) / 37.0), wx, wy, wz, sx;
        gluProject(end, -5.5, -13, modelview, projection, viewport, &wx, &wy, &wz);
        gluProject(-8, -5.5, -13, modelview, projection, viewport, &sx, &wy, &wz);
        std::vector<unsigned char> row(320 * 4);
        glReadBuffer(GL_FRONT);
        glReadPixels(0, (int)wy, 320, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        // Halfway up, the bar is teal (about 13, 64, 77); the backdrop there is much darker.
        auto isBar = [&](int x) { return row[x * 4 + 1] > 40 && row[x * 4 + 2] > 40; };
        EXPECT_TRUE(isBar((int)sx + 2)) << progress;
        EXPECT_TRUE(isBar((int)wx - 2)) << progress;
        EXPECT_FALSE(isBar((int)wx + 2)) << progress;
    }
}
