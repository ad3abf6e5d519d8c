// The image record, the upload rule and the loading-progress counter.
#include "tests/texgen/texgen_fixture.h"

// Each test gets two fresh texture names, which are deleted afterwards.
class ImageTest : public GlTest {
  protected:
    void SetUp() override { glGenTextures(2, names); }
    void TearDown() override { glDeleteTextures(2, names); }
    unsigned int names[2] = {0, 0};
};

// This is a plain TEST with no GL context, since CreateImage only builds the record.
TEST(CreateImageTest, RecordFieldsAndFailures) {
    ImagePtr image(CreateImage(256, 256, 4));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(image->bytesPerPixel, 4);
    ASSERT_NE(image->pixels, nullptr);
    // A size that cannot be allocated reports and gives no image (headless: the box goes to stderr).
    EXPECT_EQ(CreateImage(0, 256, 4), nullptr);
    EXPECT_EQ(CreateImage(-1, 256, 4), nullptr);
    // 1 << 20 squared, times 4, asks for 2^42 bytes.
    EXPECT_EQ(CreateImage(1 << 20, 1 << 20, 4), nullptr);
    EXPECT_EQ(FreeImage(nullptr), 0);
}

TEST_F(ImageTest, UploadIgnoresAlpha) {
    ImagePtr first = FilledImage(0), second = FilledImage(0);
    for (int i = 0; i < 65536; i++) {
        for (int c = 0; c < 3; c++)
            first->pixels[i * 4 + c] = second->pixels[i * 4 + c] = (unsigned char)(i * 3 + c);
        first->pixels[i * 4 + 3] = (unsigned char)i;
        second->pixels[i * 4 + 3] = 255;
    }
    UploadTexture(first.get(), names, 0);
    UploadTexture(second.get(), names, 1);
    // Level 0 is read back as RGB, so the different alpha bytes must not change it.
    EXPECT_EQ(ReadTexture(names[0]), ReadTexture(names[1]));
    EXPECT_EQ(ReadTexture(names[0]), RgbOf(second.get()));
}

TEST_F(ImageTest, UploadLeavesItsTextureBoundForTheNextOperation) {
    ImagePtr image = FilledImage(40);
    ImagePtr other = FilledImage(90);
    float before = loadProgress;
    UploadTexture(image.get(), names, 1);
    // Each upload counts as one loading step.
    EXPECT_EQ(loadProgress, before + 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((unsigned int)bound, names[1]);
    // Any image operation now lands in that texture, even on another image.
    InvertImage(other.get());
    EXPECT_EQ(ReadTexture(names[1]), RgbOf(other.get()));
}

TEST_F(ImageTest, BatchedReloadsEndWithTheSameTextures) {
    // The same sequence with and without batching: each texture holds the last image reloaded
    // while it was bound.
    std::vector<unsigned char> results[2][2];
    for (int batched = 0; batched < 2; batched++) {
        ImagePtr a = FilledImage(10), b = FilledImage(200);
        SetReloadBatching(batched);
        UploadTexture(a.get(), names, 0);
        // b is not uploaded yet, so this reload goes into names[0], bound by the upload of a.
        InvertImage(b.get());
        FillImage(a.get(), 1, 2, 3);
        UploadTexture(b.get(), names, 1);
        PaintRectangle(b.get(), 0, 0, 256, 256, 5, 5, 5, 5, 10);
        SetReloadBatching(0);
        results[batched][0] = ReadTexture(names[0]);
        results[batched][1] = ReadTexture(names[1]);
        EXPECT_EQ(results[batched][0], RgbOf(a.get()));
        EXPECT_EQ(results[batched][1], RgbOf(b.get()));
    }
    EXPECT_EQ(results[0][0], results[1][0]);
    EXPECT_EQ(results[0][1], results[1][1]);
}

TEST_F(ImageTest, FreeingABatchedImageBuildsItFirst) {
    ImagePtr image = FilledImage(0);
    UploadTexture(image.get(), names, 0);
    SetReloadBatching(1);
    FillImage(image.get(), 70, 80, 90);
    std::vector<unsigned char> expected = RgbOf(image.get());
    // reset calls FreeImage. The deferred reload of the filled pixels must reach names[0] before
    // the image is gone.
    image.reset();
    SetReloadBatching(0);
    EXPECT_EQ(ReadTexture(names[0]), expected);
}
