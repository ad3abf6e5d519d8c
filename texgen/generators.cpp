// Image generators: layered value noise, the cellular pattern, the interference pattern and crack
// lines. Every random draw is one Rand() in the order the pictures were designed with.
#include "texgen/texgen.h"

#include "app/runtime.h"

#include <cmath>
#include <cstring>
#include <vector>

static const int imageBytes = 256 * 256 * 4;

// Doubles a size x size lattice (row stride 256) into 2size x 2size in place. Walking from the
// last cell back, each 2 x 2 block lands on cells whose sources have already been read.
static void EnlargeLattice(unsigned char* plane, int size) {
    for (int y = size - 1; y >= 0; y--)
        for (int x = size - 1; x >= 0; x--) {
            unsigned char v = plane[y * 256 + x];
            unsigned char* block = plane + 2 * y * 256 + 2 * x;
            block[0] = block[1] = block[256] = block[257] = v;
        }
}

// One in-place 2 x 2 smoothing pass over the active size x size lattice. Right and lower
// neighbours are read before they are updated; past the last column and row the lattice wraps
// to column 0 and row 0 (already smoothed by then), which keeps the noise tileable.
static void SmoothLattice(unsigned char* plane, int size) {
    for (int y = 0; y < size; y++) {
        unsigned char* row = plane + y * 256;
        const unsigned char* next = plane + (y + 1 == size ? 0 : y + 1) * 256;
        for (int x = 0; x < size - 1; x++)
            row[x] = (unsigned char)((row[x] + row[x + 1] + next[x] + next[x + 1]) >> 2);
        int last = size - 1;
        row[last] = (unsigned char)((row[last] + row[0] + next[last] + next[0]) >> 2);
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
    std::vector<unsigned char> lattice(3 * 65536);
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
                EnlargeLattice(plane, s);
                SmoothLattice(plane, 2 * s);
            }
        }
        // Byte sums: the first layer's share wraps the initial 255 round to just below it.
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
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // The square root is monotonic, so the nearest and farthest distances follow from
            // the extreme squared distances with the same truncation as per point.
            int nearestSquared = 1 << 30, farthestSquared = -1;
            for (unsigned int i = 0; i < pointCount; i++) {
                int dx = px[i] - x, dy = py[i] - y;
                int squared = dx * dx + dy * dy;
                nearestSquared = squared < nearestSquared ? squared : nearestSquared;
                farthestSquared = squared > farthestSquared ? squared : farthestSquared;
            }
            int nearest = 512;
            if (pointCount) {
                nearest = DistanceOf(nearestSquared);
                int farthest = DistanceOf(farthestSquared);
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
