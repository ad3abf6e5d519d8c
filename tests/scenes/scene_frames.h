// Helpers for the scene tests that render real frames: the suite's GL context, reading the picture
// back and the switches a scene leaves for the next one.
#pragma once

#include "scenes/scenes.h"

#include "base/gl_state.h"
#include "base/runtime.h"
#include "tests/support/gl_test.h"
#include "tests/support/picture_diff.h"
#include "tests/support/song_times.h"
#include "texgen/texgen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

// Draws a scene of the schedule by its name, as its rows draw it: Advance, then the picture.
inline void DrawScene(const char* name, int variant) {
    const Scene* scene = FindScene(name);
    ASSERT_NE(scene, nullptr) << name;
    scene->Draw(variant);
}

// The back buffer as RGBA bytes, bottom row first.
inline std::vector<unsigned char> ReadFrame(int width, int height) {
    std::vector<unsigned char> pixels((size_t)width * height * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The section clock a live run has at an order, from full brightness (rows that keep the last fade
// show it).
inline void SetLiveSectionClock(int order) {
    sectionOrder = SectionFirstOrder(order);
    sectionStartTime = SectionStartMs(order);
    brightness = 1.0f;
}

// One frame as the frame driver draws it at a song position: the frame clock set, the buffers
// cleared, the identity loaded, the scene drawn and the picture read back.
template <typename Draw>
std::vector<unsigned char> RenderSceneFrame(int order, double time, int width, int height, Draw draw) {
    frameOrder = order;
    frameTime = time;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    draw();
    return ReadFrame(width, height);
}

// Pixels whose red, green or blue differ between two frames of the same size.
inline int CountDifferingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) count++;
    }
    return count;
}

// Pixels with any colour at all.
inline int CountLitPixels(const std::vector<unsigned char>& frame) {
    int count = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4) {
        if (frame[i] || frame[i + 1] || frame[i + 2]) count++;
    }
    return count;
}

// Lit pixels outside the picture band: the letterbox below (height/9 rows) and above the band.
inline int CountLetterboxLitPixels(const std::vector<unsigned char>& frame, int width, int height) {
    int bandBottom = height / 9, bandTop = height / 9 + (4 * height) / 5;
    int count = 0;
    for (int y = 0; y < height; y++) {
        if (y >= bandBottom && y < bandTop) continue;
        for (int x = 0; x < width; x++) {
            const unsigned char* p = &frame[((size_t)y * width + x) * 4];
            if (p[0] || p[1] || p[2]) count++;
        }
    }
    return count;
}

// The capabilities the scenes switch on and off and never restore.
struct GlSwitches {
    bool blend, textureGenS, textureGenT, cullFace, depthTest, texture2d;
};

inline GlSwitches ReadSwitches() {
    return {glIsEnabled(GL_BLEND) != 0,         glIsEnabled(GL_TEXTURE_GEN_S) != 0,
            glIsEnabled(GL_TEXTURE_GEN_T) != 0, glIsEnabled(GL_CULL_FACE) != 0,
            glIsEnabled(GL_DEPTH_TEST) != 0,    glIsEnabled(GL_TEXTURE_2D) != 0};
}

inline void ExpectSwitches(const GlSwitches& expected) {
    GlSwitches s = ReadSwitches();
    EXPECT_EQ(s.blend, expected.blend) << "GL_BLEND";
    EXPECT_EQ(s.textureGenS, expected.textureGenS) << "GL_TEXTURE_GEN_S";
    EXPECT_EQ(s.textureGenT, expected.textureGenT) << "GL_TEXTURE_GEN_T";
    EXPECT_EQ(s.cullFace, expected.cullFace) << "GL_CULL_FACE";
    EXPECT_EQ(s.depthTest, expected.depthTest) << "GL_DEPTH_TEST";
    EXPECT_EQ(s.texture2d, expected.texture2d) << "GL_TEXTURE_2D";
}

// The fixture of a suite that draws scenes: one hidden GL context of Width x Height for all its tests,
// and the section clock back at its start after each test.
template <int Width, int Height> class SceneFrames : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenTestGlContext(Width, Height)); }
    static void TearDownTestSuite() { CloseTestGlContext(); }
    void TearDown() override {
        sectionOrder = 0;
        sectionStartTime = 0;
    }

    // Draws a scene e ms into its section at song time `time`, from the modelview identity, and waits
    // until it is drawn.
    template <typename Draw> static void DrawInSection(double time, float e, Draw draw) {
        frameTime = time;
        sectionStartTime = (float)(frameTime - e);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw();
        glFinish();
    }
};

// Pure white pixels in the upper left (right = 0) or upper right (right = 1) quarter of the picture
// band, where texts stand.
inline int CountWhiteUpperQuarter(int right) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    int w = viewport[2] / 2, h = viewport[3] / 2;
    std::vector<unsigned char> rgb(w * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0] + right * w, viewport[1] + h, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int white = 0;
    for (int i = 0; i < w * h; i++)
        white += rgb[3 * i] == 255 && rgb[3 * i + 1] == 255 && rgb[3 * i + 2] == 255;
    return white;
}

// A 320 x 240 picture with the real texture set: the fast drawing depends on how the textures look.
class TexturedFrames : public SceneFrames<320, 240> {
  protected:
    static void SetUpTestSuite() {
        SceneFrames::SetUpTestSuite();
        GenerateTextures();
    }
    static const int width = 320, height = 240;
};

// The fast drawing against the plain one at one moment, and the plain one against itself: llvmpipe
// draws coincident faces a little differently from one frame to the next, so a picture can stray
// from its own repeat by itself. A picture also depends a little on where the driver's immediate-mode
// vertex buffer stands when it is drawn: at an odd position a whole triangle can sample its texture
// a few levels off, in either drawing. So each drawing is made twice, at different positions, and the
// closer of the two pairs is judged; a fault in the fast drawing shows in both.
struct DrawingComparison {
    PictureDifference fast;   // fast picture against the plain one, the closer pair
    PictureDifference repeat; // a second plain picture against the first
};

// Draws a moment four times, plain, fast, plain and fast, each from the same generator state and
// each after one unread drawing of its own kind; draw sets the clock and calls the scene. Leaves the
// fast drawing selected.
template <typename Draw> DrawingComparison CompareDrawings(int width, int height, Draw draw) {
    unsigned randState = RandState();
    auto picture = [&](int plain) {
        SetPlainDrawing(plain);
        for (int settle = 0; settle < 2; settle++) {
            SetRandState(randState);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            draw();
        }
        return ReadFrame(width, height);
    };
    std::vector<unsigned char> plain = picture(1);
    std::vector<unsigned char> fast = picture(0);
    std::vector<unsigned char> plainAgain = picture(1);
    std::vector<unsigned char> fastAgain = picture(0);
    PictureDifference first = ComparePictures(fast, plain, 4);
    PictureDifference second = ComparePictures(fastAgain, plainAgain, 4);
    bool secondCloser = second.over4Share < first.over4Share ||
                        (second.over4Share == first.over4Share && second.meanLevels < first.meanLevels);
    return {secondCloser ? second : first, ComparePictures(plainAgain, plain, 4)};
}

// The same to the eye: a mean difference of at most half a level per channel, and no more pixels
// than one in a thousand off by more than 4 levels beyond those the plain picture strays by itself.
inline void ExpectSameToTheEye(const DrawingComparison& c) {
    EXPECT_LE(c.fast.meanLevels, 0.5);
    EXPECT_LE(c.fast.over4Share, 0.001 + c.repeat.over4Share) << "plain repeat " << c.repeat.over4Share;
}
