// Shared pieces of the texture-synthesis tests: a GL context per suite, owned images and pixel
// helpers.
#pragma once

#include "texgen/texgen.h"
#include "tests/support/gl_test.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

struct ImageDeleter {
    void operator()(Image* image) const { FreeImage(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// A 256 x 256 image with every byte set to value.
inline ImagePtr FilledImage(unsigned char value) {
    ImagePtr image(CreateImage(256, 256, 4));
    for (int i = 0; i < 256 * 256 * 4; i++) image->pixels[i] = value;
    return image;
}

inline unsigned char* PixelAt(Image* image, int x, int y) {
    return image->pixels + (y * 256 + x) * 4;
}

inline std::vector<unsigned char> Bytes(const Image* image) {
    return std::vector<unsigned char>(image->pixels, image->pixels + 256 * 256 * 4);
}

// Level 0 of a texture as RGB bytes.
inline std::vector<unsigned char> ReadTexture(unsigned int name) {
    std::vector<unsigned char> rgb(256 * 256 * 3);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// The RGB bytes of an image, as a texture made from it would hold them.
inline std::vector<unsigned char> RgbOf(const Image* image) {
    std::vector<unsigned char> rgb(256 * 256 * 3);
    for (int i = 0; i < 65536; i++)
        for (int c = 0; c < 3; c++) rgb[i * 3 + c] = image->pixels[i * 4 + c];
    return rgb;
}

inline unsigned int Fnv1a(const std::vector<unsigned char>& bytes) {
    unsigned int hash = 2166136261u;
    for (unsigned char b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

// Every test of these suites runs with a current GL context: the operations reload the bound
// texture and some draw the loading screen.
class GlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(OpenTestGlContext(320, 240), 1); }
    static void TearDownTestSuite() { CloseTestGlContext(); }
};
