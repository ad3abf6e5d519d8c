// Our OpenGL 1.1 layer on an OpenGL ES 3.0 context against the system's OpenGL on a compatibility
// context: the same scenes must give the same pictures, within what two rasterizers may differ by.
#include "gles/gles.h"
#include "gles/gles_enums.h"
#include "tests/gles/es_context.h"
#include "tests/gles/gles_scenes.h"
#include "tests/support/picture_diff.h"

#include "base/platform.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <array>
#include <gtest/gtest.h>

namespace {

// The share of pixels that are not the black of the clear colour.
double DrawnShare(const std::vector<unsigned char>& image) {
    long drawn = 0;
    for (size_t i = 0; i < image.size(); i += 4) drawn += (image[i] | image[i + 1] | image[i + 2]) != 0;
    return 4.0 * drawn / (double)image.size();
}

class GlesSceneTest : public testing::TestWithParam<int> {};

TEST_P(GlesSceneTest, MatchesSystemOpenGl) {
    int index = GetParam();
    ASSERT_TRUE(PlatformOpenOffscreenGl(glesSceneWidth, glesSceneHeight)) << PlatformError();
    std::vector<unsigned char> reference = DrawReferenceScene(index);
    PlatformDestroyWindow();
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    std::vector<unsigned char> layer = DrawLayerScene(index);
    // Every call of the scene is one the layer knows.
    EXPECT_EQ(GlesGetError(), (unsigned)GL_NO_ERROR) << GlesSceneName(index);
    CloseEsContext();
    // A scene that drew nothing would match trivially.
    EXPECT_GT(DrawnShare(reference), 0.05) << GlesSceneName(index);
    PictureDifference difference = ComparePictures(reference, layer, 4);
    EXPECT_LE(difference.meanLevels, 2.0) << GlesSceneName(index);
    EXPECT_LE(difference.over16Share, 0.01) << GlesSceneName(index);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlesSceneTest, testing::Range(0, glesSceneCount),
                         [](const testing::TestParamInfo<int>& info) { return GlesSceneName(info.param); });

} // namespace

namespace {

// Many begin/end pairs under one state go out as one draw; a change of what the GPU sees ends it, a
// change the layer handles itself (colour, matrices, texture generation, shade model) does not, nor
// does binding the bound texture again.
TEST(GlesBatchTest, OneDrawPerStateChange) {
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    static unsigned textures[2];
    GlesGenTextures(2, textures);
    auto quads = [](int count) {
        for (int i = 0; i < count; i++) {
            GlesColor3f(i % 2, 1, 0);
            GlesBegin(GL_QUADS);
            for (int c = 0; c < 4; c++) GlesVertex3f(c % 2 ? 0.1f : -0.1f, c / 2 ? 0.1f : -0.1f, 0);
            GlesEnd();
        }
    };
    struct Case {
        const char* name;
        void (*between)(); // called before each of 3 groups of quads
        int draws;
    };
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"matrices and colour",
         [] { GlesRotatef(10, 0, 0, 1), GlesShadeModel(GL_FLAT), GlesEnable(GL_TEXTURE_GEN_S); }, 1},
        {"texture binding",
         [] {
             static int next;
             GlesBindTexture(GL_TEXTURE_2D, textures[next++ % 2]);
         },
         3},
        {"the bound texture again", [] { GlesBindTexture(GL_TEXTURE_2D, textures[0]); }, 1},
        {"blending switched", [] { GlesEnable(GL_BLEND), GlesDisable(GL_BLEND); }, 3},
        {"points between", [] { GlesBegin(GL_POINTS), GlesVertex3f(0, 0, 0), GlesEnd(); }, 6},
    };
    for (const Case& c : cases) {
        GlesFlushBatch();
        int before = GlesDrawCount();
        for (int group = 0; group < 3; group++) {
            c.between();
            quads(700);
        }
        GlesFlushBatch();
        EXPECT_EQ(GlesDrawCount() - before, c.draws) << c.name;
    }
    CloseEsContext();
}

// A batch's corners are sent as 16-bit indices while they fit and as 32-bit ones beyond: a batch of
// more than 65,536 vertices still draws its last quad from its own corners.
TEST(GlesBatchTest, BatchesBeyondSixteenBitIndicesDrawWhole) {
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    GlesDisable(GL_CULL_FACE);
    GlesDisable(GL_DEPTH_TEST);
    GlesDisable(GL_TEXTURE_2D);
    for (int quads : {100, 17000}) {
        GlesClearColor(0, 0, 0, 1);
        GlesClear(GL_COLOR_BUFFER_BIT);
        GlesFlushBatch();
        int draws = GlesDrawCount();
        long long vertices = GlesVertexCount();
        // Dark quads on the left, then one white quad on the right.
        GlesBegin(GL_QUADS);
        for (int i = 0; i <= quads; i++) {
            float left = i < quads ? -0.9f : 0.5f, shade = i < quads ? 0.2f : 1;
            GlesColor3f(shade, shade, shade);
            for (int c = 0; c < 4; c++)
                GlesVertex3f(left + (c == 1 || c == 2 ? 0.3f : 0), c / 2 ? 0.3f : -0.3f, 0);
        }
        GlesEnd();
        GlesFlushBatch();
        EXPECT_EQ(GlesDrawCount() - draws, 1) << quads;
        EXPECT_EQ(GlesVertexCount() - vertices, 4LL * (quads + 1)) << quads;
        unsigned char right[4] = {}, left[4] = {};
        GlesReadPixels(glesSceneWidth * 13 / 16, glesSceneHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
        GlesReadPixels(glesSceneWidth * 1 / 8, glesSceneHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
        EXPECT_EQ(right[0], 255) << quads;
        EXPECT_EQ(left[0], 51) << quads;
    }
    CloseEsContext();
}

// What cannot light a pixel is not sent: a primitive wholly beyond one side of the clip volume, and one
// that clearly faces away while back faces are culled. What the rasteriser might still draw is sent.
TEST(GlesBatchTest, LeavesOutWhatCannotShow) {
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    struct Case {
        const char* name;
        unsigned primitive;
        int culling;
        float corners[4][3];
        long long sent; // vertices
    };
    const Case cases[] = {
        {"triangle in view", GL_TRIANGLES, 1, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, 3},
        {"triangle beyond the right edge",
         GL_TRIANGLES,
         0,
         {{1.1f, -0.5f, 0}, {2, -0.5f, 0}, {1.5f, 0.5f, 0}},
         0},
        {"triangle beyond the far plane",
         GL_TRIANGLES,
         0,
         {{-0.5f, -0.5f, 2}, {0.5f, -0.5f, 2}, {0, 0.5f, 2}},
         0},
        {"triangle across the edge", GL_TRIANGLES, 0, {{0.9f, -0.5f, 0}, {2, -0.5f, 0}, {1.5f, 0.5f, 0}}, 3},
        {"corners outside on two sides", GL_TRIANGLES, 0, {{-2, -0.5f, 0}, {2, -0.5f, 0}, {0, -2, 0}}, 3},
        {"back face, culled", GL_TRIANGLES, 1, {{-0.5f, -0.5f, 0}, {0, 0.5f, 0}, {0.5f, -0.5f, 0}}, 0},
        {"back face, not culled", GL_TRIANGLES, 0, {{-0.5f, -0.5f, 0}, {0, 0.5f, 0}, {0.5f, -0.5f, 0}}, 3},
        {"back-facing sliver", GL_TRIANGLES, 1, {{-0.5f, 0, 0}, {0, 0.0001f, 0}, {0.5f, 0, 0}}, 3},
        {"quad in view",
         GL_QUADS,
         1,
         {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
         4},
        {"quad below the picture",
         GL_QUADS,
         1,
         {{-0.5f, -3, 0}, {0.5f, -3, 0}, {0.5f, -2, 0}, {-0.5f, -2, 0}},
         0},
        {"back-facing quad, culled",
         GL_QUADS,
         1,
         {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}},
         0},
        {"folded quad, half facing",
         GL_QUADS,
         1,
         {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
         4},
    };
    for (const Case& c : cases) {
        if (c.culling)
            GlesEnable(GL_CULL_FACE);
        else
            GlesDisable(GL_CULL_FACE);
        GlesFlushBatch();
        long long before = GlesVertexCount();
        GlesBegin(c.primitive);
        for (int k = 0; k < (c.primitive == GL_QUADS ? 4 : 3); k++)
            GlesVertex3f(c.corners[k][0], c.corners[k][1], c.corners[k][2]);
        GlesEnd();
        GlesFlushBatch();
        EXPECT_EQ(GlesVertexCount() - before, c.sent) << c.name;
    }
    CloseEsContext();
}

// A bitmap compiled into a list is read with the unpack state of its compiling, whatever the state when
// the list is called; each set bit lights the pixel it names, and only those.
TEST(GlesBitmapTest, ListsReadTheUnpackStateOfTheirCompiling) {
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    const int width = 13, height = 11;
    auto lit = [](int i, int j) { return (i * 7 + j * 3 + i * j) % 5 < 2; };
    struct Case {
        const char* name;
        int alignment, rowLength, skipRows, skipPixels, lsbFirst;
    };
    const Case cases[] = {
        {"packed rows", 1, 0, 0, 0, 0},
        {"4-byte rows, skipped rows and pixels, low bit first", 4, 0, 1, 3, 1},
        {"longer rows, skipped pixels", 2, 29, 2, 5, 0},
    };
    for (const Case& c : cases) {
        int rowBits = (c.rowLength > 0 ? c.rowLength : width);
        int rowBytes = ((rowBits + 7) / 8 + c.alignment - 1) / c.alignment * c.alignment;
        // Every bit outside the glyph (skipped rows and pixels, the rest of a row) is set: none may show.
        std::vector<unsigned char> bits((size_t)rowBytes * (height + c.skipRows) + 8, 0xFF);
        for (int j = 0; j < height; j++) {
            for (int i = 0; i < width; i++) {
                int bit = c.skipPixels + i;
                unsigned char mask = (unsigned char)(c.lsbFirst ? 1 << (bit % 8) : 0x80 >> (bit % 8));
                unsigned char& byte = bits[(size_t)(j + c.skipRows) * rowBytes + bit / 8];
                byte = lit(i, j) ? byte | mask : byte & ~mask;
            }
        }
        GlesPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        GlesPixelStorei(GL_UNPACK_ROW_LENGTH, c.rowLength);
        GlesPixelStorei(GL_UNPACK_SKIP_ROWS, c.skipRows);
        GlesPixelStorei(GL_UNPACK_SKIP_PIXELS, c.skipPixels);
        GlesPixelStorei(GL_UNPACK_LSB_FIRST, c.lsbFirst);
        unsigned list = GlesGenLists(1);
        GlesNewList(list, GL_COMPILE);
        GlesBitmap(width, height, 0, 0, 0, 0, bits.data());
        GlesEndList();
        // Called under the default state.
        GlesPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        GlesPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        GlesPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        GlesPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        GlesPixelStorei(GL_UNPACK_LSB_FIRST, 0);
        GlesClearColor(0, 0, 0, 1);
        GlesClear(GL_COLOR_BUFFER_BIT);
        GlesColor3f(1, 1, 1);
        // The raster position at pixel (10, 20): the window's corner is (-1, -1) in identity matrices.
        GlesRasterPos3f(-1 + 2 * 10.5f / glesSceneWidth, -1 + 2 * 20.5f / glesSceneHeight, 0);
        GlesListBase(0);
        GlesCallLists(1, GL_UNSIGNED_BYTE, &list);
        std::vector<unsigned char> picture((size_t)glesSceneWidth * glesSceneHeight * 4);
        GlesReadPixels(0, 0, glesSceneWidth, glesSceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        int wrong = 0, set = 0;
        for (int y = 0; y < glesSceneHeight; y++) {
            for (int x = 0; x < glesSceneWidth; x++) {
                int i = x - 10, j = y - 20;
                bool want = i >= 0 && i < width && j >= 0 && j < height && lit(i, j);
                bool got = picture[((size_t)y * glesSceneWidth + x) * 4] > 128;
                wrong += want != got;
                set += got;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_GT(set, 40) << c.name;
        GlesDeleteLists(list, 1);
    }
    CloseEsContext();
}

// The state the unknown names below might have changed.
struct KnownState {
    int matrixMode, shadeModel, fogMode;
    float fogColour[4];
    bool operator==(const KnownState&) const = default;
};

KnownState ReadKnownState() {
    KnownState s = {};
    GlesGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    GlesGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
    GlesGetIntegerv(GL_FOG_MODE, &s.fogMode);
    GlesGetFloatv(GL_FOG_COLOR, s.fogColour);
    return s;
}

// glIsEnabled answers from the layer's own record, whatever switched the capability last: glEnable,
// glDisable, or glPopAttrib.
TEST(GlesStateTest, IsEnabledSaysWhatWasSwitched) {
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    const unsigned caps[] = {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST,    GL_SCISSOR_TEST, GL_TEXTURE_2D,
                             GL_FOG,   GL_LIGHTING,  GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T};
    for (unsigned cap : caps) {
        GlesEnable(cap);
        EXPECT_EQ(GlesIsEnabled(cap), 1) << cap;
        GlesPushAttrib(GL_ENABLE_BIT);
        GlesDisable(cap);
        EXPECT_EQ(GlesIsEnabled(cap), 0) << cap;
        GlesPopAttrib();
        EXPECT_EQ(GlesIsEnabled(cap), 1) << cap;
        GlesDisable(cap);
        EXPECT_EQ(GlesIsEnabled(cap), 0) << cap;
    }
    EXPECT_EQ(GlesGetError(), (unsigned)GL_NO_ERROR);
    CloseEsContext();
}

// A name the layer does not know, OpenGL's own or none, changes nothing and raises GL_INVALID_ENUM,
// which glGetError reports once.
TEST(GlesErrorTest, UnknownNamesRaiseInvalidEnum) {
    ASSERT_TRUE(OpenEsContext(glesSceneWidth, glesSceneHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    struct Case {
        const char* call;
        void (*make)();
    };
    const Case cases[] = {
        {"glEnable GL_POINT_SMOOTH", [] { GlesEnable(0x0B10); }},
        {"glDisable GL_ALPHA_TEST", [] { GlesDisable(0x0BC0); }},
        {"glIsEnabled GL_POINT_SMOOTH", [] { GlesIsEnabled(0x0B10); }},
        {"glBegin GL_LINES", [] { GlesBegin(0x0001); }},
        {"glDrawArrays GL_LINE_LOOP", [] { GlesDrawArrays(0x0002, 0, 4); }},
        {"glMatrixMode GL_COLOR", [] { GlesMatrixMode(0x1800); }},
        {"glShadeModel GL_LINEAR", [] { GlesShadeModel(GL_LINEAR); }},
        {"glHint GL_TEXTURE_2D", [] { GlesHint(GL_TEXTURE_2D, GL_NICEST); }},
        {"glHint GL_FOG_HINT GL_LINEAR", [] { GlesHint(GL_FOG_HINT, GL_LINEAR); }},
        {"glFogi GL_FOG_MODE GL_NEVER", [] { GlesFogi(GL_FOG_MODE, GL_NEVER); }},
        {"glFogf GL_FOG_INDEX", [] { GlesFogf(0x0B61, 1); }},
        {"glFogf GL_FOG_COLOR", [] { GlesFogf(GL_FOG_COLOR, 1); }},
        {"glFogfv GL_FOG_INDEX",
         [] {
             GlesFogfv(0x0B61, std::array<float, 4>{1, 1, 1, 1}.data());
         }},
        {"glBindTexture GL_TEXTURE_1D", [] { GlesBindTexture(0x0DE0, 0); }},
        {"glTexImage2D GL_FLOAT",
         [] {
             GlesTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGBA, GL_FLOAT, std::array<float, 4>{}.data());
         }},
        {"glEnableClientState GL_COLOR_ARRAY", [] { GlesEnableClientState(0x8076); }},
        {"glVertexPointer GL_DOUBLE", [] { GlesVertexPointer(3, 0x140A, 0, nullptr); }},
        {"glNewList GL_COMPILE_AND_EXECUTE", [] { GlesNewList(1, 0x1301); }},
        {"glCallLists GL_UNSIGNED_SHORT", [] { GlesCallLists(1, 0x1403, std::array<short, 1>{}.data()); }},
    };
    const float fogColour[4] = {0.25f, 0.5f, 0.75f, 1};
    GlesFogfv(GL_FOG_COLOR, fogColour);
    GlesFogi(GL_FOG_MODE, GL_EXP2);
    GlesMatrixMode(GL_PROJECTION);
    KnownState before = ReadKnownState();
    EXPECT_EQ(before.fogMode, GL_EXP2);
    EXPECT_EQ(before.fogColour[2], 0.75f);
    ASSERT_EQ(GlesGetError(), (unsigned)GL_NO_ERROR);
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(GlesGetError(), (unsigned)GL_INVALID_ENUM) << c.call;
        EXPECT_EQ(GlesGetError(), (unsigned)GL_NO_ERROR) << c.call;
        EXPECT_TRUE(ReadKnownState() == before) << c.call;
    }
    // What the layer passes on is checked by the ES context, whose errors come through the same call.
    GlesDepthFunc(GL_FOG);
    EXPECT_EQ(GlesGetError(), (unsigned)GL_INVALID_ENUM);
    EXPECT_EQ(GlesGetError(), (unsigned)GL_NO_ERROR);
    CloseEsContext();
}

} // namespace
