// Image generators: value noise, the cellular pattern, the interference pattern and crack lines,
// checked against hand-worked values and against literal per-pixel versions of their rules.
#include "tests/texgen/texgen_fixture.h"

#include "base/runtime.h"

#include <cmath>

class GeneratorsTest : public GlTest {};

// Layered value noise written straight from its rules: integer planes, a fresh lattice per
// doubling, in-place smoothing that wraps inside the active lattice.
static std::vector<unsigned char> ReferenceValueNoise(int seed, int mode, int redBase, int greenBase,
                                                      int blueBase) {
    // Static so the two 768 KB planes stay off the stack. Each layer rewrites every cell it later
    // reads, so nothing carries over from an earlier layer or call.
    static int lattice[3][256][256], enlarged[3][256][256];
    // Restarting the sequence here lets the draws below line up one for one with those of
    // ValueNoise.
    Srand(seed);
    // The first draw sets the layer count, from 0 to 99. With 0 layers the loop never runs and the
    // white start image comes back unchanged.
    int layers = Rand() % 100;
    // Every byte starts at 255, alpha included. Only channels 0 to 2 are added to later, so alpha
    // stays 255 and the colour sums wrap past 255.
    std::vector<unsigned char> image(256 * 256 * 4, 255);
    for (int layer = 0; layer < layers; layer++) {
        // The start size is one of 2, 4, 8, 16 or 32. For example, 8 is doubled five times (16,
        // 32, 64, 128, 256) before it is added.
        int size = 2 << (Rand() % 5);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                // f is drawn in every mode, which keeps the draw order right. Mode 0 uses it for
                // all three channels and mode 1 uses it as red. Modes 2 and 3 throw it away, so
                // mode 3 uses four draws per cell.
                int f = Rand() % 255, r = f, g = f, b = f;
                if (mode == 1) {
                    g = Rand() % 255;
                    b = Rand() % 255;
                } else if (mode == 2) {
                    int v = Rand() % 255;
                    // Each term is halved before the sum. With v 254 and redBase 300 this gives
                    // 127 + 150 = 277, and & 255 makes it 21. A negative base halves toward zero:
                    // -7 / 2 is -3, so v = 0 gives -3 & 255 = 253.
                    r = (v / 2 + redBase / 2) & 255;
                    g = (v / 2 + greenBase / 2) & 255;
                    b = (v / 2 + blueBase / 2) & 255;
                } else if (mode == 3) {
                    g = ((Rand() % 255) / 2 + greenBase / 2) & 255;
                    b = ((Rand() % 255) / 2 + blueBase / 2) & 255;
                    r = ((Rand() % 255) / 2 + redBase / 2) & 255;
                }
                int rgb[3] = {r, g, b};
                for (int c = 0; c < 3; c++) {
                    lattice[c][y][x] = rgb[c];
                    // The last column and row take the values of column 0 and row 0, so the
                    // lattice tiles. The corner ends up equal to cell (0, 0). The value drawn for
                    // these cells is still consumed.
                    if (x == size - 1) lattice[c][y][x] = lattice[c][y][0];
                    if (y == size - 1) lattice[c][y][x] = lattice[c][0][x];
                }
            }
        while (size < 256) {
            for (int c = 0; c < 3; c++)
                for (int y = 0; y < size; y++)
                    for (int x = 0; x < size; x++)
                        for (int k = 0; k < 4; k++)
                            enlarged[c][2 * y + k / 2][2 * x + k % 2] = lattice[c][y][x];
            size *= 2;
            for (int c = 0; c < 3; c++)
                for (int y = 0; y < size; y++)
                    for (int x = 0; x < size; x++) lattice[c][y][x] = enlarged[c][y][x];
            // The smoothing runs in place in row-major order. The right and lower neighbours are
            // still unsmoothed, except where x1 or y1 wraps to 0. Those cells were already
            // smoothed earlier in this pass.
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++)
                    for (int c = 0; c < 3; c++) {
                        int x1 = (x + 1) % size, y1 = (y + 1) % size;
                        lattice[c][y][x] =
                            (lattice[c][y][x] + lattice[c][y][x1] + lattice[c][y1][x] + lattice[c][y1][x1]) /
                            4;
                    }
        }
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                for (int c = 0; c < 3; c++) {
                    unsigned char& byte = image[(y * 256 + x) * 4 + c];
                    // Each layer adds its share by integer division. With 20 layers a lattice
                    // value of 200 adds 10, and a byte at 255 wraps to 9.
                    byte = (unsigned char)(byte + lattice[c][y][x] / layers);
                }
        // Each row is 256 * 4 = 1024 bytes, so after every layer row 255 becomes a copy of row
        // 254, all four bytes per pixel included.
        for (int i = 0; i < 1024; i++) image[255 * 1024 + i] = image[254 * 1024 + i];
    }
    return image;
}

struct NoiseCase {
    int seed, mode, redBase, greenBase, blueBase;
};

TEST_F(GeneratorsTest, ValueNoiseFollowsItsRulesInEveryColourMode) {
    const NoiseCase cases[] = {
        {1531, 0, 1, 40, 256}, // grey: the bases are ignored
        {139, 1, 0, 0, 0},     // three draws per cell
        {15, 2, 300, -7, 41},  // shared value plus halved bases, byte sums wrap
        {1, 3, 100, 200, 255}, // four draws per cell
    };
    for (const NoiseCase& c : cases) {
        ImagePtr image = FilledImage(0);
        // The starting bytes do not matter: the whole result, alpha included, is compared with the
        // reference, which builds from 255.
        ValueNoise(image.get(), c.seed, c.mode, c.redBase, c.greenBase, c.blueBase);
        EXPECT_EQ(Bytes(image.get()), ReferenceValueNoise(c.seed, c.mode, c.redBase, c.greenBase, c.blueBase))
            << "seed " << c.seed << " mode " << c.mode;
    }
}

TEST_F(GeneratorsTest, ValueNoiseWithoutLayersIsWhiteAndStillCountsAStep) {
    // Seed 19's first draw is a multiple of 100: no layer at all.
    ImagePtr image = FilledImage(7);
    // loadProgress must go up by exactly one even when no layer is drawn.
    float before = loadProgress;
    ValueNoise(image.get(), 19, 0, 0, 0, 0);
    // Filling with 7 first shows that the white comes from the generator and not from the start
    // content.
    EXPECT_EQ(Bytes(image.get()), std::vector<unsigned char>(256 * 256 * 4, 255));
    EXPECT_EQ(loadProgress, before + 1);
}

TEST_F(GeneratorsTest, ValueNoiseKeepsAlphaAndCopiesRow254) {
    ImagePtr image = FilledImage(0);
    ValueNoise(image.get(), 15, 0, 0, 0, 0);
    // ASSERT stops at the first mismatch instead of reporting thousands.
    for (int i = 0; i < 65536; i++) ASSERT_EQ(image->pixels[i * 4 + 3], 255);
    for (int x = 0; x < 256; x++)
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(PixelAt(image.get(), x, 255)[c], PixelAt(image.get(), x, 254)[c]);
}

// The cellular pattern straight from its rules: every distance truncated on its own, the running
// maximum over every distance computed so far.
static std::vector<unsigned char> ReferenceCellular(unsigned int seed, int count, int amplitude, int mode) {
    Srand(seed);
    std::vector<int> px(count), py(count);
    for (int i = 0; i < count; i++) {
        // Coordinates fall in 0..254. Each point takes two draws, x first, so count points use 2 *
        // count draws.
        px[i] = Rand() % 255;
        py[i] = Rand() % 255;
    }
    std::vector<unsigned char> image(256 * 256 * 4);
    int maxDistance = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // 512 is above any possible distance: the farthest pair in a 256 grid is about 360
            // apart.
            int nearest = 512;
            for (int i = 0; i < count; i++) {
                // Each distance is truncated before comparing. For example, dx = dy = 1 gives sqrt
                // 2, which becomes 1.
                int d = (int)sqrt((double)((px[i] - x) * (px[i] - x) + (py[i] - y) * (py[i] - y)));
                if (d < nearest) nearest = d;
                // The maximum runs over the pixels visited so far in row-major order, so early
                // pixels divide by a smaller maximum than late ones.
                if (d > maxDistance) maxDistance = d;
            }
            int value =
                mode == 0 ? (int)(sin(nearest) * amplitude / maxDistance) : nearest * amplitude / maxDistance;
            // All four channels, alpha included, get the same value.
            for (int c = 0; c < 4; c++) image[(y * 256 + x) * 4 + c] = (unsigned char)value;
        }
    return image;
}

TEST_F(GeneratorsTest, CellularPatternMatchesItsRulesAndContinuesTheSequence) {
    struct Case {
        unsigned int seed;
        int count, amplitude, mode;
    } const cases[] = {{101, 40, 1200, 1}, {101, 23, 1000, 0}, {61, 80, 1800, 1}, {5, 1, 300, 1}};
    for (const Case& c : cases) {
        std::vector<unsigned char> expected = ReferenceCellular(c.seed, c.count, c.amplitude, c.mode);
        // The reference has drawn only the points, so this is the state CellularPattern must
        // leave.
        unsigned int stateAfterPoints = RandState();
        ImagePtr image = FilledImage(0);
        // Reseeding makes CellularPattern draw the same points the reference drew.
        Srand(c.seed);
        CellularPattern(image.get(), c.count, c.amplitude, c.mode);
        EXPECT_EQ(Bytes(image.get()), expected) << "seed " << c.seed << " mode " << c.mode;
        // Only the points draw: the sequence continues right after them.
        EXPECT_EQ(RandState(), stateAfterPoints);
    }
}

TEST_F(GeneratorsTest, CellularPatternIsZeroOnAPoint) {
    for (int mode : {0, 1}) {
        Srand(77);
        // Drawn in the same order as the generator, these are the first point's coordinates. The
        // nearest distance there is 0, and both sin(0) and 0 * amplitude give 0.
        int px = Rand() % 255, py = Rand() % 255;
        ImagePtr image = FilledImage(9);
        Srand(77);
        CellularPattern(image.get(), 5, 1500, mode);
        for (int c = 0; c < 4; c++) EXPECT_EQ(PixelAt(image.get(), px, py)[c], 0) << "mode " << mode;
    }
}

TEST_F(GeneratorsTest, CellularPatternWithoutPointsIsBlackInsteadOfDividingByZero) {
    ImagePtr image = FilledImage(9);
    // With no points the reference rule would keep maxDistance at 0. The expected image is all
    // zero, alpha included, overwriting the 9s.
    CellularPattern(image.get(), 0, 1000, 1);
    EXPECT_EQ(Bytes(image.get()), std::vector<unsigned char>(256 * 256 * 4, 0));
}

TEST_F(GeneratorsTest, InterferencePatternHandValues) {
    // At (0, 0) the sine is 0 and the cosine 1, so v = amplitude.
    struct Case {
        float amplitude, red, green, blue;
        // The expected bytes fit v * colour / 256, truncated and stored as a byte. 300 * 200 / 256
        // = 234.4 gives green 234, and 150 * 100 / 256 = 58.6 gives red 58.
        int expected[3];
    } const cases[] = {
        {128, 255, 255, 255, {127, 127, 127}}, // 127.5 truncates
        {300, 255, 200, 0, {42, 234, 0}},      // 298 wraps to 42
        {-150, 100, 20, 5, {58, 11, 2}},       // v is made non-negative
    };
    for (const auto& c : cases) {
        ImagePtr image = FilledImage(33);
        InterferencePattern(image.get(), 4, 16, c.amplitude, c.red, c.green, c.blue);
        for (int k = 0; k < 3; k++) EXPECT_EQ(PixelAt(image.get(), 0, 0)[k], c.expected[k]) << c.amplitude;
        // Alpha keeps the fill value 33: only RGB is written.
        EXPECT_EQ(PixelAt(image.get(), 0, 0)[3], 33);
    }
    // Row 100, column 0 at frequencies (0, 10): sin(6.14) * 100 + 100 = 85.3..., red 256 keeps it.
    ImagePtr image = FilledImage(0);
    InterferencePattern(image.get(), 0, 10, 100, 256, 0, 0);
    EXPECT_EQ(PixelAt(image.get(), 0, 100)[0], 85);
}

TEST_F(GeneratorsTest, CrackLinesStayInTheirColourRangeAndNeverWriteAlpha) {
    ImagePtr image = FilledImage(0);
    // Every plotted channel is checked against its argument: red at 250 or above, green from 100
    // to 109, and blue from 0 to 9.
    CrackLines(image.get(), 1459, 250, 100, 0);
    int plotted = 0;
    for (int i = 0; i < 65536; i++) {
        unsigned char* pixel = image->pixels + i * 4;
        EXPECT_EQ(pixel[3], 0);
        // Unplotted pixels keep the zero fill, so any non-zero colour channel marks a plotted
        // pixel.
        if (pixel[0] || pixel[1] || pixel[2]) {
            plotted++;
            EXPECT_GE(pixel[0], 250);
            EXPECT_LE(pixel[1], 109);
            EXPECT_GE(pixel[1], 100);
            EXPECT_LE(pixel[2], 9);
        }
    }
    // This stops the range checks from passing on an image where nothing was drawn.
    EXPECT_GT(plotted, 100);
    // The same seed draws the same cracks.
    ImagePtr again = FilledImage(0);
    CrackLines(again.get(), 1459, 250, 100, 0);
    EXPECT_EQ(Bytes(again.get()), Bytes(image.get()));
}

TEST_F(GeneratorsTest, CrackLinesWithNoCrackChangeNothing) {
    // Seed 3's first draw is a multiple of 4.
    ImagePtr image = FilledImage(5);
    // With no crack, every byte keeps the fill value 5, alpha included.
    CrackLines(image.get(), 3, 255, 255, 255);
    EXPECT_EQ(Bytes(image.get()), std::vector<unsigned char>(256 * 256 * 4, 5));
}
