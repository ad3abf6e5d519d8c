// Image filters and drawing: the blur and scatter rules, blends, rectangle modes, the line end
// point, the glow, copies and the height-map export.
#include "tests/texgen/texgen_fixture.h"

#include "base/runtime.h"

#include <cmath>
#include <set>
#include <utility>

class FiltersTest : public GlTest {};

// A picture with different values in every channel, alpha included.
static ImagePtr PatternImage(unsigned int seed) {
    // Fills all four bytes of every pixel from a linear congruential step, taking bits 23 to 30 of
    // the state, so each seed gives a fixed picture.
    ImagePtr image = FilledImage(0);
    unsigned int state = seed;
    for (int i = 0; i < 256 * 256 * 4; i++) {
        state = state * 1103515245u + 12345u;
        image->pixels[i] = (unsigned char)(state >> 23);
    }
    return image;
}

// One blur pass written from its four cases, in place, in scan order.
static void ReferenceBlurPass(std::vector<unsigned char>& p) {
    // at returns a reference into p, so each write lands in the picture that later steps read:
    // right and lower neighbours are still unfiltered, but column 0 and row 0 are already filtered
    // when the wrapping cases read them.
    auto at = [&](int x, int y, int c) -> unsigned char& { return p[(y * 256 + x) * 4 + c]; };
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            for (int c = 0; c < 3; c++) {
                // Interior pixels average with their right, lower and lower-right neighbours;
                // column 255 wraps across to column 0, and row 255 wraps down to row 0, with
                // integer division truncating.
                if (x < 255 && y < 255)
                    at(x, y, c) = (at(x, y, c) + at(x + 1, y, c) + at(x, y + 1, c) + at(x + 1, y + 1, c)) / 4;
                else if (y < 255)
                    at(x, y, c) = (at(0, y, c) + at(255, y, c) + at(0, y + 1, c) + at(255, y + 1, c)) / 4;
                else if (x < 255)
                    at(x, y, c) = (at(x, 255, c) + at(x + 1, 255, c) + at(x, 0, c) + at(x + 1, 0, c)) / 4;
                else {
                    // The corner applies the column rule, then the row rule to the value just
                    // written: one bright pixel at (0, 0) gives (15 + 0 + 63 + 15) / 4 = 23, then
                    // (23 + 15 + 15 + 63) / 4 = 29.
                    at(x, y, c) = (at(0, 255, c) + at(255, 255, c) + at(0, 0, c) + at(255, 0, c)) / 4;
                    at(x, y, c) = (at(255, 255, c) + at(0, 255, c) + at(255, 0, c) + at(0, 0, c)) / 4;
                }
            }
}

// Zero passes must leave the picture untouched, and three passes check that each pass starts from
// the previous one's output.
TEST_F(FiltersTest, BlurMatchesItsInPlaceRules) {
    for (unsigned int passes : {0u, 1u, 3u}) {
        ImagePtr image = PatternImage(passes + 1);
        std::vector<unsigned char> expected = Bytes(image.get());
        for (unsigned int k = 0; k < passes; k++) ReferenceBlurPass(expected);
        Blur(image.get(), passes);
        EXPECT_EQ(Bytes(image.get()), expected) << passes << " passes";
    }
}

TEST_F(FiltersTest, BlurOfOneBrightPixelWrapsThroughTheCorner) {
    ImagePtr image = FilledImage(0);
    for (int c = 0; c < 3; c++) PixelAt(image.get(), 0, 0)[c] = 255;
    PixelAt(image.get(), 0, 0)[3] = 255;
    Blur(image.get(), 1);
    struct {
        int x, y, value;
    } const expected[] = {
        {0, 0, 63},     // the pixel itself
        {255, 0, 15},   // column 255 reads the filtered column 0
        {0, 255, 15},   // row 255 reads the filtered row 0
        {255, 255, 29}, // the corner: column rule (23), then the row rule on that result
        {1, 1, 0},      // lower-right neighbours never see it
        {254, 255, 3},  // row 255 reads (255, 0), filtered to 15
    };
    for (const auto& e : expected)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(PixelAt(image.get(), e.x, e.y)[c], e.value) << e.x << "," << e.y;
    // Only the three colour channels are filtered, so alpha keeps its 255.
    EXPECT_EQ(PixelAt(image.get(), 0, 0)[3], 255);
}

// Scatter written from its rules with the process generator.
static void ReferenceScatter(std::vector<unsigned char>& p, unsigned int rangeY, int rangeX, int seed,
                             int passes) {
    // Seeding first makes the result depend on the seed alone, not on earlier draws.
    Srand(seed);
    // The pass count is taken modulo 256: 257 makes one pass and 256 none.
    for (int pass = 0; pass < passes % 256; pass++)
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                // Two draws per pixel, horizontal offset first, each reduced into 0 to range - 1
                // and added, then wrapped once past 255; a range of 1 always gives offset 0.
                int r1 = Rand(), r2 = Rand();
                int sx = x + r1 % rangeX, sy = y + r2 % rangeY;
                if (sx > 255) sx -= 256;
                if (sy > 255) sy -= 256;
                // Writes in place, so a later pixel can copy a value this pass has already moved;
                // alpha is never copied.
                for (int c = 0; c < 3; c++) p[(y * 256 + x) * 4 + c] = p[(sy * 256 + sx) * 4 + c];
            }
}

TEST_F(FiltersTest, ScatterMatchesItsRulesAndLeavesTheSequenceWhereRandWould) {
    struct Case {
        unsigned int rangeY;
        int rangeX, seed, passes;
    } const cases[] = {{15, 20, 32, 2}, {5, 2, 0, 3}, {9, 6, 1, 1}, {4, 1, 1, 257}};
    for (const Case& c : cases) {
        ImagePtr image = PatternImage(c.seed + 5);
        std::vector<unsigned char> expected = Bytes(image.get());
        ReferenceScatter(expected, c.rangeY, c.rangeX, c.seed, c.passes);
        // The reference has just reseeded and drawn, so matching this state afterwards requires
        // Scatter to seed with the same value and make exactly as many draws.
        unsigned int stateAfter = RandState();
        Scatter(image.get(), c.rangeY, c.rangeX, c.seed, c.passes);
        EXPECT_EQ(Bytes(image.get()), expected) << c.rangeY << "x" << c.rangeX;
        EXPECT_EQ(RandState(), stateAfter);
    }
}

TEST_F(FiltersTest, ScatterWithRangeOneKeepsThatAxis) {
    // Vertical stripes survive a range of 1 across; horizontal stripes a range of 1 down.
    ImagePtr columns = FilledImage(0), rows = FilledImage(0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            for (int c = 0; c < 3; c++) {
                PixelAt(columns.get(), x, y)[c] = (unsigned char)(x * 7);
                PixelAt(rows.get(), x, y)[c] = (unsigned char)(y * 5);
            }
    std::vector<unsigned char> columnsBefore = Bytes(columns.get()), rowsBefore = Bytes(rows.get());
    // With a horizontal range of 1 the source stays in the same column, so a picture varying only
    // across keeps every byte; the same holds for rows with a vertical range of 1.
    Scatter(columns.get(), 9, 1, 4, 3);
    Scatter(rows.get(), 1, 9, 4, 3);
    EXPECT_EQ(Bytes(columns.get()), columnsBefore);
    EXPECT_EQ(Bytes(rows.get()), rowsBefore);
}

TEST_F(FiltersTest, ScatterRangeOneStillDrawsTwicePerPixelAndPass256DrawsNothing) {
    ImagePtr image = PatternImage(3);
    std::vector<unsigned char> before = Bytes(image.get());
    Srand(8);
    // Two passes of 65536 pixels with two draws each make 262144 draws, which range 1 still makes
    // although every pixel copies itself.
    for (int i = 0; i < 2 * 65536 * 2; i++) Rand();
    unsigned int afterTwoPasses = RandState();
    Scatter(image.get(), 1, 1, 8, 2);
    EXPECT_EQ(RandState(), afterTwoPasses);
    // 256 passes reduce to none, so the picture, unchanged by the range-1 call, must still equal
    // the original.
    Scatter(image.get(), 7, 7, 8, 256);
    Srand(8);
    EXPECT_EQ(RandState(), 8u);
    EXPECT_EQ(Bytes(image.get()), before);
}

TEST_F(FiltersTest, SineWarpWithoutAmplitudeIsTheIdentity) {
    ImagePtr image = PatternImage(11);
    std::vector<unsigned char> before = Bytes(image.get());
    // Zero amplitudes add nothing to either coordinate, so every pixel reads itself.
    SineWarp(image.get(), 0, 0, 1, 1, 9);
    EXPECT_EQ(Bytes(image.get()), before);
}

TEST_F(FiltersTest, SineWarpMatchesItsRulesAndKeepsAlpha) {
    ImagePtr image = PatternImage(12);
    std::vector<unsigned char> before = Bytes(image.get()), expected = before;
    const float ax = 16, ay = 8, fx = 1, fy = 2, phase = 945;
    // Each coordinate is offset by amplitude times the sine of (coordinate + phase) times
    // frequency times 6.14, then wrapped by 255, not 256: a source at 256.5 becomes 1.5 and reads
    // column 1 after truncation.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float sy = (float)(y + ay * sin((y + (double)phase) * fy * 6.14));
            float sx = (float)(x + ax * sin((x + (double)phase) * fx * 6.14));
            if (sx > 255) sx -= 255;
            if (sx < 0) sx += 255;
            if (sy > 255) sy -= 255;
            if (sy < 0) sy += 255;
            // Sources come from the untouched copy, so the warp must sample the original picture,
            // not its own output; alpha bytes stay as they were.
            for (int c = 0; c < 3; c++)
                expected[(y * 256 + x) * 4 + c] = before[((int)sy * 256 + (int)sx) * 4 + c];
        }
    SineWarp(image.get(), ax, ay, fx, fy, phase);
    EXPECT_EQ(Bytes(image.get()), expected);
}

TEST_F(FiltersTest, BlendImagesWeighsEveryByteAndWraps) {
    struct Case {
        unsigned char destination, source;
        float destinationWeight, sourceWeight;
        int expected;
    } const cases[] = {
        {255, 255, 0.4f, 0.51f, 232}, // integer part of 232.05
        {200, 200, 1.5f, 1.5f, 88},   // 600 wraps
        {255, 255, 1.5f, 1.5f, 253},  // 765 wraps
        {10, 250, 0.21f, 0.16f, 42},  // 2.1 + 40 = 42.1
        {0, 0, 0.7f, 0.35f, 0},
    };
    for (const Case& c : cases) {
        ImagePtr destination = FilledImage(c.destination), source = FilledImage(c.source);
        // The source comes first; each destination byte, alpha included, becomes the integer part
        // of destination times its weight plus source times its weight, modulo 256: 200 x 1.5 +
        // 200 x 1.5 = 600, less 512, is 88.
        BlendImages(source.get(), destination.get(), c.destinationWeight, c.sourceWeight);
        EXPECT_EQ(Bytes(destination.get()),
                  std::vector<unsigned char>(256 * 256 * 4, (unsigned char)c.expected))
            << (int)c.destination << " " << (int)c.source;
        EXPECT_EQ(source->pixels[0], c.source);
    }
}

TEST_F(FiltersTest, FillAndInvertTouchAllFourBytes) {
    ImagePtr image = FilledImage(0);
    // Colour arguments wrap to a byte, 300 to 44 and -1 to 255, and the alpha byte becomes 100
    // though no alpha is passed.
    FillImage(image.get(), 300, -1, 7);
    const unsigned char filled[4] = {44, 255, 7, 100};
    for (int c = 0; c < 4; c++) EXPECT_EQ(PixelAt(image.get(), 99, 200)[c], filled[c]);
    // Inversion subtracts each of the four bytes from 255: 44 becomes 211 and alpha 100 becomes
    // 155.
    InvertImage(image.get());
    const unsigned char inverted[4] = {211, 0, 248, 155};
    for (int c = 0; c < 4; c++) EXPECT_EQ(PixelAt(image.get(), 0, 255)[c], inverted[c]);
}

struct RectangleCase {
    const char* what;
    int x, y, width, height, red, green, blue, alpha, mode;
    unsigned char start;
    int probeX, probeY;
    int expected[4]; // -1: the start value unchanged
};

TEST_F(FiltersTest, PaintRectangleModes) {
    // As the cases show: 0 sets the outline and 10 the whole, 1 and 11 scale every byte by alpha
    // rather than the colour (200 with 128 gives 100), 12 negates modulo 256 (1 gives 255, 0 stays
    // 0), 13 and 3 average start and colour before any wrap (20 with blue 300 gives 160), and 4
    // does nothing.
    const RectangleCase cases[] = {
        {"average all", 0, 0, 256, 256, 30, 30, 30, 30, 13, 255, 100, 100, {142, 142, 142, 142}},
        {"set outline: edge", 10, 20, 30, 40, 1, 2, 3, 4, 0, 9, 10, 30, {1, 2, 3, 4}},
        {"set outline: far edge", 10, 20, 30, 40, 1, 2, 3, 4, 0, 9, 39, 59, {1, 2, 3, 4}},
        {"set outline: inside", 10, 20, 30, 40, 1, 2, 3, 4, 0, 9, 11, 21, {-1, -1, -1, -1}},
        {"set all: inside", 10, 20, 30, 40, 1, 2, 3, 300, 10, 9, 11, 21, {1, 2, 3, 44}},
        {"set all: outside", 10, 20, 30, 40, 1, 2, 3, 4, 10, 9, 40, 21, {-1, -1, -1, -1}},
        {"multiply outline", 0, 0, 256, 256, 0, 0, 0, 128, 1, 200, 0, 7, {100, 100, 100, 100}},
        {"multiply all by 210", 0, 0, 256, 256, 9, 9, 9, 210, 11, 255, 50, 50, {210, 210, 210, 210}},
        {"negate all", 0, 0, 256, 256, 0, 0, 0, 0, 12, 1, 3, 3, {255, 255, 255, 255}},
        {"negate zero", 0, 0, 256, 256, 0, 0, 0, 0, 12, 0, 3, 3, {0, 0, 0, 0}},
        {"average outline", 5, 5, 10, 10, 100, 0, 300, 55, 3, 20, 5, 8, {60, 10, 160, 37}},
        {"unknown mode", 0, 0, 256, 256, 1, 1, 1, 1, 4, 77, 0, 0, {-1, -1, -1, -1}},
        {"zero width", 0, 0, 0, 256, 1, 1, 1, 1, 10, 77, 0, 0, {-1, -1, -1, -1}},
        // Wrapping past the right edge: columns 200..299 land on 200..255 and 0..43; the far
        // edge (299) is never an outline column, but the top row still is.
        {"wrapped: near edge", 200, 10, 100, 20, 1, 2, 3, 4, 0, 9, 200, 15, {1, 2, 3, 4}},
        {"wrapped: far edge", 200, 10, 100, 20, 1, 2, 3, 4, 0, 9, 43, 15, {-1, -1, -1, -1}},
        {"wrapped: top row", 200, 10, 100, 20, 1, 2, 3, 4, 0, 9, 43, 10, {1, 2, 3, 4}},
        {"wrapped: beyond", 200, 10, 100, 20, 1, 2, 3, 4, 10, 9, 44, 15, {-1, -1, -1, -1}},
        {"wrapped downwards", 0, 250, 10, 20, 1, 2, 3, 4, 10, 9, 5, 13, {1, 2, 3, 4}},
    };
    for (const RectangleCase& c : cases) {
        ImagePtr image = FilledImage(c.start);
        // A 30 by 40 rectangle at (10, 20) has its outline on columns 10 and 39 and rows 20 and
        // 59, so (11, 21) is inside and untouched by outline modes.
        PaintRectangle(image.get(), c.x, c.y, c.width, c.height, c.red, c.green, c.blue, c.alpha, c.mode);
        for (int k = 0; k < 4; k++) {
            int expected = c.expected[k] < 0 ? c.start : c.expected[k];
            EXPECT_EQ(PixelAt(image.get(), c.probeX, c.probeY)[k], expected) << c.what << " byte " << k;
        }
    }
}

TEST_F(FiltersTest, PaintRectangleFarPastTheEdgeStaysInsideTheImage) {
    ImagePtr image = FilledImage(1);
    // Both rectangles, starting at 300 and at -50, are brought back into range; (100, 20) and (43,
    // 60) lie in neither reduced area and keep the fill 1.
    PaintRectangle(image.get(), 300, 300, 400, 400, 9, 9, 9, 9, 10);
    PaintRectangle(image.get(), -50, -50, 100, 100, 9, 9, 9, 9, 10);
    EXPECT_EQ(PixelAt(image.get(), 40, 40)[0], 9); // the part at 0..49
    EXPECT_EQ(PixelAt(image.get(), 45, 45)[0], 9); // 300..511 reduced to 44..255
    EXPECT_EQ(PixelAt(image.get(), 100, 20)[0], 1);
    EXPECT_EQ(PixelAt(image.get(), 43, 60)[0], 1);
}

using Points = std::set<std::pair<int, int>>;

static Points PlottedPoints(Image* image) {
    Points points;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            if (PixelAt(image, x, y)[0]) points.insert({x, y});
    return points;
}

TEST_F(FiltersTest, DrawLineRunsFromTheLargerEndAndSkipsTheOther) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        Points expected;
    };
    // The expected sets start from the larger x and the larger y and step both down for the longer
    // span, never plotting the other end: (10, 10) to (20, 10) gives columns 20 down to 11, and
    // (0, 255) to (255, 0) starts at (255, 255).
    Points row10, diagonal, column, slope;
    for (int x = 11; x <= 20; x++) row10.insert({x, 10});
    for (int f = 0; f < 255; f++) diagonal.insert({255 - f, 255 - f});
    for (int y = 129; y <= 255; y++) column.insert({128, y}); // y = 256 lies past the image
    // Over 10 steps y falls by 0.5 a step and is truncated: step 1 gives 4.5, plotted on row 4.
    for (int f = 0; f < 10; f++) slope.insert({10 - f, (int)(5 - 0.5 * f)});
    const Case cases[] = {
        {"horizontal", 10, 10, 20, 10, row10},
        {"given backwards", 20, 10, 10, 10, row10},
        {"anti-diagonal becomes the diagonal", 0, 255, 255, 0, diagonal},
        {"starting on row 256", 128, 128, 128, 256, column},
        {"x = 256 is the next row's first pixel",
         250,
         5,
         256,
         5,
         {{251, 5}, {252, 5}, {253, 5}, {254, 5}, {255, 5}, {0, 6}}},
        {"shallow slope truncates y", 0, 0, 10, 5, slope},
        {"length 0", 7, 7, 7, 7, {}},
    };
    // Pixels are addressed linearly as y times 256 plus x, so (256, 5) is the first pixel of row
    // 6.
    for (const Case& c : cases) {
        ImagePtr image = FilledImage(0);
        DrawLine(image.get(), c.x1, c.y1, c.x2, c.y2, 255, 255, 255, 255, 0);
        EXPECT_EQ(PlottedPoints(image.get()), c.expected) << c.what;
    }
}

TEST_F(FiltersTest, DrawLineModes) {
    struct Case {
        int mode;
        int expected[4];
    } const cases[] = {
        {0, {10, 20, 30, 128}}, {1, {50, 50, 50, 50}}, {2, {156, 156, 156, 156}}, {3, {100, 100, 100, 100}}};
    for (const Case& c : cases) {
        ImagePtr image = FilledImage(100);
        // On a fill of 100 with colour (10, 20, 30, 128), mode 0 sets the colour, mode 1 gives 50
        // (100 scaled by alpha 128), mode 2 gives 156, which is 256 - 100, and mode 3 leaves 100.
        DrawLine(image.get(), 0, 3, 9, 3, 10, 20, 30, 128, c.mode);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(PixelAt(image.get(), 5, 3)[k], c.expected[k]) << "mode " << c.mode;
        // (0, 3) is the smaller end, which is never plotted.
        if (c.mode == 0) {
            for (int k = 0; k < 4; k++) EXPECT_EQ(PixelAt(image.get(), 0, 3)[k], 100);
        }
    }
}

TEST_F(FiltersTest, RadialGlowFadesToItsRim) {
    struct Case {
        int radius;
        unsigned char start;
        int probeX, probeY, expected;
    } const cases[] = {
        {0, 10, 128, 128, 10},     // radius 0 adds nothing, not even at the centre
        {100, 0, 128, 128, 254},   // full argument x 255 / 256
        {100, 250, 128, 128, 255}, // clamped
        {10, 0, 138, 128, 0},      // on the rim: untouched
        {10, 0, 137, 128, 25},     // weight 25.5, 255 x 25.5 / 256 = 25.4
    };
    for (const Case& c : cases) {
        ImagePtr image = FilledImage(c.start);
        // The added value falls linearly from about the full colour at the centre to nothing on
        // the rim and is clamped, so a start of 250 at the centre ends at 255 rather than
        // wrapping.
        RadialGlow(image.get(), 128, 128, c.radius, 255, 255, 255, 255);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(PixelAt(image.get(), c.probeX, c.probeY)[k], c.expected) << "radius " << c.radius;
    }
}

TEST_F(FiltersTest, CopyRegionQuadrantsAndLinearAddressing) {
    ImagePtr source = PatternImage(21);
    ImagePtr destination = FilledImage(0);
    // Arguments read as source x, y, width and height, then destination x and y: the 128 by 128
    // block from (0, 0) lands at (128, 128), and (127, 127) stays 0.
    CopyRegion(source.get(), destination.get(), 0, 0, 128, 128, 128, 128);
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(PixelAt(destination.get(), 128, 128)[c], PixelAt(source.get(), 0, 0)[c]);
        EXPECT_EQ(PixelAt(destination.get(), 255, 255)[c], PixelAt(source.get(), 127, 127)[c]);
    }
    EXPECT_EQ(PixelAt(destination.get(), 127, 127)[0], 0);
    // A row running past the right edge continues on the next row.
    ImagePtr wrapped = FilledImage(0);
    // Width 100 from destination x 200 reaches 299, which is 43 on row 11, so source (99, 0) lands
    // at (43, 11).
    CopyRegion(source.get(), wrapped.get(), 0, 0, 100, 1, 200, 10);
    for (int c = 0; c < 4; c++) EXPECT_EQ(PixelAt(wrapped.get(), 43, 11)[c], PixelAt(source.get(), 99, 0)[c]);
    // Rows past the end of either buffer are skipped.
    ImagePtr low = FilledImage(0);
    // Destination rows 200 to 255 take source rows 0 to 55, and the rest would fall past the end.
    CopyRegion(source.get(), low.get(), 0, 0, 256, 256, 0, 200);
    for (int c = 0; c < 4; c++) EXPECT_EQ(PixelAt(low.get(), 3, 255)[c], PixelAt(source.get(), 3, 55)[c]);
    CopyRegion(source.get(), low.get(), 0, 250, 256, 256, 0, 0);
    for (int c = 0; c < 4; c++) EXPECT_EQ(PixelAt(low.get(), 3, 5)[c], PixelAt(source.get(), 3, 255)[c]);
    // Coordinates near the int limits: nothing is checked afterwards, and the call only has to
    // return.
    CopyRegion(source.get(), low.get(), -2000000000, -2000000000, 2000000000, 2000000000, -2000000000, 0);
}

TEST_F(FiltersTest, StoreHeightMapKeepsRedGreenBlue) {
    ImagePtr image = PatternImage(31);
    // Slot 0 receives three bytes a pixel, the first three of each source pixel in order, with
    // alpha dropped.
    StoreHeightMap(image.get(), 0);
    for (int i : {0, 1, 1000, 65535})
        for (int c = 0; c < 3; c++) EXPECT_EQ(heightMapTable[0][i * 3 + c], image->pixels[i * 4 + c]);
    StoreHeightMap(image.get(), 1); // only slot 0 exists
}
