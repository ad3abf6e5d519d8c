// Image generators: layered value noise, the cellular pattern, the interference pattern and crack
// lines. Every random draw is one Rand() in a fixed order: the pictures depend on the exact sequence.
#include "texgen/texgen.h"

#include "base/runtime.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

static const int imageBytes = 256 * 256 * 4;

// Doubles a size x size lattice (row stride 256) into 2size x 2size in another plane.
static void EnlargeLattice(const unsigned char* __restrict from, unsigned char* __restrict to, int size) {
    for (int y = 0; y < size; y++) {
        const unsigned char* source = from + y * 256;
        unsigned char* upper = to + 2 * y * 256;
        for (int x = 0; x < size; x++) upper[2 * x] = upper[2 * x + 1] = source[x];
        memcpy(upper + 256, upper, (size_t)(2 * size));
    }
}

// Averages cells 0..count-1 of a row with their right neighbours and the two below.
static void AverageCells(const unsigned char* __restrict row, const unsigned char* __restrict next,
                         unsigned char* __restrict out, int count) {
    for (int x = 0; x < count; x++)
        out[x] = (unsigned char)((row[x] + row[x + 1] + next[x] + next[x + 1]) >> 2);
}

// One in-place 2 x 2 smoothing pass over the active size x size lattice. Right and lower
// neighbours are read before they are updated; past the last column and row the lattice wraps
// to column 0 and row 0 (already smoothed by then), which keeps the noise tileable.
static void SmoothLattice(unsigned char* plane, int size) {
    unsigned char smoothed[256];
    int last = size - 1;
    for (int y = 0; y < size; y++) {
        unsigned char* row = plane + y * 256;
        const unsigned char* next = plane + (y == last ? 0 : y + 1) * 256;
        // Left of the last column nothing read has been updated yet, so out of place is the same.
        AverageCells(row, next, smoothed, last);
        smoothed[last] = (unsigned char)((row[last] + smoothed[0] + next[last] + next[0]) >> 2);
        memcpy(row, smoothed, (size_t)size);
    }
}

// Adds value / layerCount to red, green and blue of every pixel, each byte wrapping on its own.
// The quotient is a multiply and shift (equal to the integer division for values below 256 and
// counts below 100), and the three byte sums share one 32-bit word with the carries kept inside their
// bytes.
static void AddGreyLayer(unsigned char* pixels, const unsigned char* values, int layerCount) {
    unsigned int multiplier = 65536u / (unsigned int)layerCount + 1;
    // A 1 in the red, green and blue bytes of a pixel read as one word, none in alpha.
    const unsigned int rgbOnes = std::endian::native == std::endian::little ? 0x00010101u : 0x01010100u;
    for (int i = 0; i < 65536; i++) {
        unsigned int add = ((values[i] * multiplier) >> 16) * rgbOnes;
        unsigned int pixel;
        memcpy(&pixel, pixels + i * 4, 4);
        unsigned int sum = ((pixel & 0x7f7f7f7fu) + (add & 0x7f7f7f7fu)) ^ ((pixel ^ add) & 0x80808080u);
        memcpy(pixels + i * 4, &sum, 4);
    }
}

void ValueNoise(Image* image, int seed, int colourMode, int redBase, int greenBase, int blueBase) {
    if (!image) return;
    Srand((unsigned)seed);
    int layerCount = Rand() % 100;
    unsigned char* pixels = image->pixels;
    memset(pixels, 255, imageBytes);
    // Grey noise needs one plane; the other modes draw red, green and blue separately.
    int planeCount = colourMode == 1 || colourMode == 2 || colourMode == 3 ? 3 : 1;
    std::vector<unsigned char> lattice(3 * 65536), spare(65536);
    unsigned char* red = lattice.data();
    unsigned char* green = planeCount == 3 ? red + 65536 : red;
    unsigned char* blue = planeCount == 3 ? red + 2 * 65536 : red;
    unsigned char share[256];
    for (int v = 0; v < 256; v++) share[v] = layerCount ? (unsigned char)(v / layerCount) : 0;

    for (int layer = 0; layer < layerCount; layer++) {
        int power = Rand() % 5 + 1;
        int size = 1 << power;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                int cell = y * 256 + x;
                int f = Rand() % 255;
                red[cell] = (unsigned char)f;
                if (colourMode == 1) {
                    green[cell] = (unsigned char)(Rand() % 255);
                    blue[cell] = (unsigned char)(Rand() % 255);
                } else if (colourMode == 2) {
                    int v = Rand() % 255;
                    red[cell] = (unsigned char)(v / 2 + redBase / 2);
                    green[cell] = (unsigned char)(v / 2 + greenBase / 2);
                    blue[cell] = (unsigned char)(v / 2 + blueBase / 2);
                } else if (colourMode == 3) {
                    green[cell] = (unsigned char)((Rand() % 255) / 2 + greenBase / 2);
                    blue[cell] = (unsigned char)((Rand() % 255) / 2 + blueBase / 2);
                    red[cell] = (unsigned char)((Rand() % 255) / 2 + redBase / 2);
                }
                // The last row and column repeat the first so the lattice tiles seamlessly.
                for (int p = 0; p < planeCount; p++) {
                    unsigned char* plane = red + p * 65536;
                    if (x == size - 1) plane[cell] = plane[y * 256];
                    if (y == size - 1) plane[cell] = plane[x];
                }
            }
        for (int p = 0; p < planeCount; p++) {
            unsigned char* plane = red + p * 65536;
            for (int s = size; s < 256; s *= 2) {
                EnlargeLattice(plane, spare.data(), s);
                memcpy(plane, spare.data(), (size_t)(2 * s - 1) * 256 + 2 * s);
                SmoothLattice(plane, 2 * s);
            }
        }
        // Byte sums: the first layer's share wraps the initial 255 round to just below it.
        if (planeCount == 1)
            AddGreyLayer(pixels, red, layerCount);
        else
            for (int i = 0; i < 65536; i++) {
                unsigned char* pixel = pixels + i * 4;
                pixel[0] = (unsigned char)(pixel[0] + share[red[i]]);
                pixel[1] = (unsigned char)(pixel[1] + share[green[i]]);
                pixel[2] = (unsigned char)(pixel[2] + share[blue[i]]);
            }
        memcpy(pixels + 255 * 1024, pixels + 254 * 1024, 1024);
    }
    ReloadBoundTexture(image);
    AdvanceLoading();
}

// floor(sqrt(n)) as the double-precision square root truncates it.
static int DistanceOf(int squared) {
    return (int)sqrt((double)squared);
}

void CellularPattern(Image* image, unsigned int pointCount, int amplitude, int mode) {
    if (!image) return;
    // The points are kept in a table of 256; larger counts are cut to it.
    if (pointCount > 256) pointCount = 256;
    int px[256], py[256];
    for (unsigned int i = 0; i < pointCount; i++) {
        px[i] = Rand() % 255;
        py[i] = Rand() % 255;
    }
    unsigned char* pixels = image->pixels;
    int maxDistance = 0;
    for (int y = 0; y < 256; y++) {
        // The square root is monotonic, so each pixel's nearest and farthest distances follow
        // from its extreme squared distances with the same truncation as per point. A row's
        // extremes are gathered point by point, which vectorises across the row.
        int nearestSquared[256], farthestSquared[256];
        for (int x = 0; x < 256; x++) {
            nearestSquared[x] = 1 << 30;
            farthestSquared[x] = -1;
        }
        for (unsigned int i = 0; i < pointCount; i++) {
            int dy = py[i] - y, pointX = px[i];
            for (int x = 0; x < 256; x++) {
                int squared = (pointX - x) * (pointX - x) + dy * dy;
                nearestSquared[x] = squared < nearestSquared[x] ? squared : nearestSquared[x];
                farthestSquared[x] = squared > farthestSquared[x] ? squared : farthestSquared[x];
            }
        }
        for (int x = 0; x < 256; x++) {
            int nearest = 512;
            if (pointCount) {
                nearest = DistanceOf(nearestSquared[x]);
                int farthest = DistanceOf(farthestSquared[x]);
                if (farthest > maxDistance) maxDistance = farthest;
            }
            // maxDistance is the running maximum of this scan, so early pixels divide by less.
            // It is 0 only while every point sits on the pixels seen so far (or there are no
            // points); those pixels get 0 instead of a division by zero.
            int value = 0;
            if (maxDistance > 0) {
                if (mode == 0)
                    value = (int)(sin((double)nearest) * amplitude / maxDistance);
                else if (mode == 1)
                    value = (int)((long long)nearest * amplitude / maxDistance);
            }
            unsigned char byte = (unsigned char)value;
            unsigned char* pixel = pixels + (y * 256 + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = byte;
        }
    }
    ReloadBoundTexture(image);
}

void InterferencePattern(Image* image, float frequencyX, float frequencyY, float amplitude, float red,
                         float green, float blue) {
    if (!image) return;
    // 6.14 and 1000 are the pattern's constants, not 2 pi.
    double rowWave[256], columnWave[256];
    for (int i = 0; i < 256; i++) {
        rowWave[i] = sin(i * (double)frequencyY * 6.14 / 1000.0) * amplitude;
        columnWave[i] = cos(i * (double)frequencyX * 6.14 / 1000.0) * amplitude;
    }
    unsigned char* pixels = image->pixels;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float v = fabsf((float)(rowWave[y] + columnWave[x]));
            unsigned char* pixel = pixels + (y * 256 + x) * 4;
            pixel[0] = (unsigned char)(int)((double)red * v / 256.0);
            pixel[1] = (unsigned char)(int)((double)green * v / 256.0);
            pixel[2] = (unsigned char)(int)((double)blue * v / 256.0);
        }
    ReloadBoundTexture(image);
    AdvanceLoading();
}

static int AtMost255(int value) {
    return value < 255 ? value : 255;
}

void CrackLines(Image* image, int seed, int red, int green, int blue) {
    if (!image) return;
    Srand((unsigned)seed);
    unsigned char* pixels = image->pixels;
    int crackCount = Rand() % 4;
    for (int crack = 0; crack < crackCount; crack++) {
        int startY = Rand() % 256;
        int y = startY, x = 0, step = 0, segmentLength = 0, direction = 1;
        do {
            x = x + Rand() % 4 - 1;
            step = step + 1;
            if (step > segmentLength) {
                direction = y < startY ? 1 : -1;
                segmentLength = Rand() % 40 + 16;
                step = 0;
            }
            if (x > 230) direction = y < startY ? 1 : -1;
            y = y + direction * (Rand() % 3);
            for (int k = 0; Rand() % 3 > k; k++) {
                if (y > 256) y = y - 256;
                if (y < 0) y = y + 256;
                int ox = Rand() % 2;
                int oy = Rand() % 2;
                int r = AtMost255(red + Rand() % 10);
                int g = AtMost255(green + Rand() % 10);
                int b = AtMost255(blue + Rand() % 10);
                // Linear addressing: off the right edge is the next row, and the last pixel
                // neighbours the first.
                unsigned int index = (unsigned int)((y + oy) * 256 + (x + ox)) & 0xffffu;
                unsigned char* pixel = pixels + index * 4;
                pixel[0] = (unsigned char)r;
                pixel[1] = (unsigned char)g;
                pixel[2] = (unsigned char)b;
            }
        } while (x <= 255);
    }
    ReloadBoundTexture(image);
}
