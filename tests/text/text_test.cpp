// Bitmap-font text: the glyph lists each call builds and deletes, the blending flag, the raster
// advance of the glyphs, codes without glyphs, the 255-character cut and the 1-bit glyphs.
#include "text/text.h"

#include "tests/support/gl_test.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TextTest : public ::testing::Test {
  protected:
    // This suite opens its own 640 x 480 context instead of using GlTest.
    static void SetUpTestSuite() { ASSERT_EQ(OpenTestGlContext(640, 480), 1); }
    static void TearDownTestSuite() { CloseTestGlContext(); }
    void SetUp() override {
        // This undoes the scale set by TextScaleMultipliesTheCharacterHeight and the translate of
        // ModelviewMatrixIsRestored.
        textScale = 1.0f;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

// Window x of the raster position after printing text with a freshly built font.
static float AdvanceOf(const char* face, int size, const std::string& text) {
    BuildFont(size, face);
    glRasterPos3f(-8, 0, -20);
    float start[4], end[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, start);
    // The glyph bitmaps move the raster position, so the change in window x measures the text's
    // width.
    PrintText("%s", text.c_str());
    glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
    // Deleting the lists keeps each measurement independent of the last font built.
    KillFont();
    return end[0] - start[0];
}

TEST_F(TextTest, BuildFontMakes96ListsAndKillFontDeletesThem) {
    BuildFont(24, "Arial");
    ASSERT_NE(fontBase, 0u);
    for (unsigned int i = 0; i < 96; i++) EXPECT_TRUE(glIsList(fontBase + i)) << i;
    unsigned int base = fontBase;
    KillFont();
    for (unsigned int i = 0; i < 96; i++) EXPECT_FALSE(glIsList(base + i)) << i;
}

TEST_F(TextTest, PrintTextAtLeavesNoListsAndKeepsTheColour) {
    PrintTextAt("Times New Roman", 20, 0, 0, -20, 0.25f, 0.5f, 0.75f, 1, "x = %d", 7);
    // fontBase still holds the base of the lists that PrintTextAt built and then deleted.
    unsigned int base = fontBase;
    for (unsigned int i = 0; i < 96; i++) EXPECT_FALSE(glIsList(base + i)) << i;
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
}

TEST_F(TextTest, BlendingFlag) {
    struct Case {
        GLboolean blendBefore;
        unsigned char keepBlend;
        GLboolean blendAfter;
    } const cases[] = {
        {GL_FALSE, 0, GL_TRUE}, // switched on afterwards even though it was off
        {GL_TRUE, 0, GL_TRUE},
        {GL_FALSE, 1, GL_FALSE}, // left alone
        {GL_TRUE, 1, GL_TRUE},
    };
    for (const Case& c : cases) {
        if (c.blendBefore)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        PrintTextAt("Arial", 16, 0, 0, -20, 1, 1, 1, c.keepBlend, "blend");
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blendAfter) << (int)c.blendBefore << " " << (int)c.keepBlend;
    }
}

TEST_F(TextTest, ModelviewMatrixIsRestored) {
    glTranslatef(1, 2, 3);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    PrintTextAt("Arial", 16, 0, 0, -20, 1, 1, 1, 1, "matrix");
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; i++) EXPECT_EQ(after[i], before[i]);
}

TEST_F(TextTest, CodesWithoutGlyphsDrawNothing) {
    // The codes 0x01, 0x1f, 0x80 and 0xff add no advance. Mixed among A's, they leave the advance
    // equal to that of "AA".
    EXPECT_EQ(AdvanceOf("Arial", 24, "\x01\x1f\x80\xff"), 0.0f);
    EXPECT_EQ(AdvanceOf("Arial", 24,
                        "A\x01\x80"
                        "A"),
              AdvanceOf("Arial", 24, "AA"));
    EXPECT_GT(AdvanceOf("Arial", 24, "A"), 0.0f);
}

TEST_F(TextTest, FormattedTextIsCutAt255Characters) {
    float one = AdvanceOf("Arial", 10, "I");
    EXPECT_EQ(AdvanceOf("Arial", 10, std::string(300, 'I')), 255 * one);
    EXPECT_EQ(AdvanceOf("Arial", 10, std::string(255, 'I')), 255 * one);
}

TEST_F(TextTest, EachCallGetsItsOwnFaceAndSize) {
    float small = AdvanceOf("Arial", 20, "Wide Words");
    float large = AdvanceOf("Arial", 40, "Wide Words");
    float serif = AdvanceOf("Times New Roman", 40, "Wide Words");
    // Doubling the size should roughly double the width; the band allows 1.7 to 2.3 times.
    EXPECT_GT(large, 1.7f * small);
    EXPECT_LT(large, 2.3f * small);
    EXPECT_NE(serif, large);
    // A second call with the first face gives exactly the first result again.
    EXPECT_EQ(AdvanceOf("Arial", 20, "Wide Words"), small);
}

TEST_F(TextTest, TextScaleMultipliesTheCharacterHeight) {
    float at40 = AdvanceOf("Arial", 40, "Scaled");
    textScale = 2.0f;
    // Size 20 at scale 2 must give exactly the advance of size 40 at scale 1.
    EXPECT_EQ(AdvanceOf("Arial", 20, "Scaled"), at40);
}

TEST_F(TextTest, MissingFaceFallsBackToASansFace) {
    EXPECT_GT(AdvanceOf("No Such Face Anywhere", 24, "fallback"), 0.0f);
    // This call makes no assertion; the test passes if a null format returns without crashing.
    PrintText(nullptr);
}

TEST_F(TextTest, GlyphsAreOneBitBitmapsInTheTextColour) {
    // Blending, depth, texturing and fog are off, so each pixel is either the text colour or the
    // black clear colour.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    PrintTextAt("Arial", 40, -2, 0, -10, 1, 0.5f, 0, 1, "HH");
    std::vector<unsigned char> rgba(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int lit = 0, other = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Green 0.5 may land at 127 or 128 depending on rounding.
        if (rgba[i] == 255 && rgba[i + 1] >= 127 && rgba[i + 1] <= 128 && rgba[i + 2] == 0)
            lit++;
        else if (rgba[i] || rgba[i + 1] || rgba[i + 2])
            other++;
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(other, 0); // no antialiased edge pixels
}
