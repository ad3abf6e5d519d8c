// Image filters and drawing: blur, scatter, sine warp, blending, inversion, fill, rectangle copy
// and painting, lines, the radial glow and the height-map export. Pixels are addressed by linear
// index without clipping at the edges; only points outside the buffer itself are skipped.
#include "texgen/texgen.h"

#include "base/runtime.h"

#include <cmath>
#include <cstring>
#include <vector>

int heightMapTable[heightMapSlotCount][heightMapValues];

static const int imageBytes = 256 * 256 * 4;

// Two steps of the process generator at once, for stepping a local copy of its state.
static const unsigned twoStepMultiplier = 214013u * 214013u;
static const unsigned twoStepIncrement = 214013u * 2531011u + 2531011u;

// Averages each byte with its right neighbour and the two below. Alpha is computed too and put
// back by the caller: one plain loop over the row vectorises.
static void AverageRow(const unsigned char* __restrict row, const unsigned char* __restrict next,
                       unsigned char* __restrict out) {
    for (int i = 0; i < 1020; i++)
        out[i] = (unsigned char)((row[i] + row[i + 4] + next[i] + next[i + 4]) >> 2);
}

void Blur(Image* image, unsigned int passes) {
    if (!image) return;
    unsigned char* pixels = image->pixels;
    unsigned char filtered[1024];
    for (unsigned int pass = 0; pass < passes; pass++)
        for (int y = 0; y < 256; y++) {
            unsigned char* row = pixels + y * 1024;
            // Row 255 takes row 0 as its next row, already filtered in this pass.
            const unsigned char* next = pixels + ((y + 1) & 255) * 1024;
            // Left of column 255 every neighbour read is still unfiltered, so the row can be
            // filtered out of place and copied back.
            AverageRow(row, next, filtered);
            for (int i = 3; i < 1020; i += 4) filtered[i] = row[i];
            // Column 255 wraps to column 0, which this pass has just filtered.
            for (int c = 0; c < 3; c++) {
                int v = (filtered[c] + row[1020 + c] + next[c] + next[1020 + c]) >> 2;
                // The corner applies the row rule to the column rule's result.
                if (y == 255) v = (v + filtered[c] + next[1020 + c] + next[c]) >> 2;
                filtered[1020 + c] = (unsigned char)v;
            }
            filtered[1023] = row[1023];
            memcpy(row, filtered, 1024);
        }
    ReloadBoundTexture(image);
}

void Scatter(Image* image, unsigned int rangeY, int rangeX, int seed, int passes) {
    if (!image) return;
    Srand((unsigned)seed);
    // A range of 0 would divide by zero; it is taken as 1 (the axis stays put).
    if (rangeY == 0) rangeY = 1;
    if (rangeX == 0) rangeX = 1;
    std::vector<unsigned short> offsetX(32768), offsetY(32768);
    for (int r = 0; r < 32768; r++) {
        offsetX[r] = (unsigned short)(r % rangeX);
        offsetY[r] = (unsigned short)((unsigned int)r % rangeY);
    }
    unsigned char* pixels = image->pixels;
    unsigned state = RandState();
    int passCount = passes & 255;
    for (int pass = 0; pass < passCount; pass++)
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                // Both draws come straight from the state before them, so they do not wait on
                // each other: the second uses the generator's two-step constants.
                unsigned first = state * 214013u + 2531011u;
                state = state * twoStepMultiplier + twoStepIncrement;
                int r1 = (int)((first >> 16) & 0x7fff);
                int r2 = (int)((state >> 16) & 0x7fff);
                // One step past the edge wraps to the start; ranges beyond 256 wrap again
                // rather than leave the image.
                int sx = (x + offsetX[r1]) & 255;
                int sy = (y + offsetY[r2]) & 255;
                unsigned char* target = pixels + (y * 256 + x) * 4;
                const unsigned char* source = pixels + (sy * 256 + sx) * 4;
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            }
    SetRandState(state);
    ReloadBoundTexture(image);
}

// The source coordinate for one axis: 6.14 radians per pixel, no division, so the sine aliases
// into a slow wave; the result is folded back by 255, not 256, once each way.
static int WarpSource(int coordinate, float amplitude, float frequency, float phase) {
    float source = (float)(coordinate +
                           (double)amplitude * sin((coordinate + (double)phase) * (double)frequency * 6.14));
    if (source > 255) source = source - 255;
    if (source < 0) source = source + 255;
    if (!std::isfinite(source)) return 0;
    // Large amplitudes could still leave the image after one fold; they wrap inside it.
    return (int)source & 255;
}

void SineWarp(Image* image, float amplitudeX, float amplitudeY, float frequencyX, float frequencyY,
              float phase) {
    if (!image) return;
    std::vector<unsigned char> scratch(image->pixels, image->pixels + imageBytes);
    int sourceX[256], sourceY[256];
    for (int i = 0; i < 256; i++) {
        sourceX[i] = WarpSource(i, amplitudeX, frequencyX, phase);
        sourceY[i] = WarpSource(i, amplitudeY, frequencyY, phase);
    }
    unsigned char* pixels = image->pixels;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            unsigned char* target = pixels + (y * 256 + x) * 4;
            const unsigned char* source = scratch.data() + (sourceY[y] * 256 + sourceX[x]) * 4;
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    ReloadBoundTexture(image);
    AdvanceLoading();
}

void BlendImages(Image* source, Image* destination, float destinationWeight, float sourceWeight) {
    if (!source || !destination) return;
    // Each weighted byte takes one of 256 values; the sum, truncated, keeps its low 8 bits.
    double weightedDestination[256], weightedSource[256];
    for (int v = 0; v < 256; v++) {
        weightedDestination[v] = (double)destinationWeight * v;
        weightedSource[v] = (double)sourceWeight * v;
    }
    const unsigned char* from = source->pixels;
    unsigned char* to = destination->pixels;
    for (int i = 0; i < imageBytes; i++)
        to[i] = (unsigned char)(long long)(weightedDestination[to[i]] + weightedSource[from[i]]);
    ReloadBoundTexture(destination);
}

void InvertImage(Image* image) {
    if (!image) return;
    for (int i = 0; i < imageBytes; i++) image->pixels[i] = (unsigned char)(255 - image->pixels[i]);
    ReloadBoundTexture(image);
}

void FillImage(Image* image, int red, int green, int blue) {
    if (!image) return;
    for (int i = 0; i < imageBytes; i += 4) {
        image->pixels[i] = (unsigned char)red;
        image->pixels[i + 1] = (unsigned char)green;
        image->pixels[i + 2] = (unsigned char)blue;
        image->pixels[i + 3] = 100;
    }
    ReloadBoundTexture(image);
}

void CopyRegion(Image* source, Image* destination, int sourceX, int sourceY, int width, int height,
                int destinationX, int destinationY) {
    if (!source || !destination) return;
    // Rows before these have every column in front of a buffer's start.
    long long firstRow = 0;
    long long sourceStart = (long long)floor((-(double)width - sourceX) / 256.0) - sourceY;
    long long destinationStart = (long long)floor((-(double)width - destinationX) / 256.0) - destinationY;
    if (sourceStart > firstRow) firstRow = sourceStart;
    if (destinationStart > firstRow) firstRow = destinationStart;
    for (long long i = firstRow; i < height; i++) {
        long long from = (sourceY + i) * 256 + sourceX;
        long long to = (destinationY + i) * 256 + destinationX;
        // Rows only move forward through the buffers; once both starts are past the end, stop.
        if (from >= 65536 && to >= 65536) break;
        // Only the columns whose source and destination both lie inside the buffers.
        long long first = 0, last = width;
        if (-from > first) first = -from;
        if (-to > first) first = -to;
        if (65536 - from < last) last = 65536 - from;
        if (65536 - to < last) last = 65536 - to;
        for (long long j = first; j < last; j++)
            memcpy(destination->pixels + (to + j) * 4, source->pixels + (from + j) * 4, 4);
    }
    ReloadBoundTexture(destination);
}

// One byte of a painted pixel under a mode of 0..3 (the outline and the all-pixel modes alike).
static unsigned char PaintByte(int mode, unsigned char byte, int argument, int alpha) {
    switch (mode) {
    case 0:
        return (unsigned char)argument;
    case 1:
        return (unsigned char)((long long)byte * alpha / 255);
    case 2:
        return (unsigned char)(256 - byte);
    default:
        return (unsigned char)(((long long)byte + argument) / 2);
    }
}

void PaintRectangle(Image* image, int x, int y, int width, int height, int red, int green, int blue,
                    int alpha, int mode) {
    if (!image) return;
    int outlineOnly = mode >= 0 && mode <= 3;
    int allPixels = mode >= 10 && mode <= 13;
    if (outlineOnly || allPixels) {
        int kind = mode % 10;
        int arguments[4] = {red, green, blue, alpha};
        long long right = (long long)x + width - 1, bottom = (long long)y + height - 1;
        // Coordinates of 256 or more are reduced by 256 once, so only 0..511 can land inside.
        long long firstColumn = x > 0 ? x : 0, lastColumn = right < 511 ? right : 511;
        long long firstRow = y > 0 ? y : 0, lastRow = bottom < 511 ? bottom : 511;
        for (long long row = firstRow; row <= lastRow; row++) {
            long long reducedRow = row >= 256 ? row - 256 : row;
            for (long long column = firstColumn; column <= lastColumn; column++) {
                long long reducedColumn = column >= 256 ? column - 256 : column;
                // A wrapped rectangle has no outline on its far edges: the reduced coordinate
                // never equals the unreduced edge.
                int outline =
                    reducedColumn == x || reducedColumn == right || reducedRow == y || reducedRow == bottom;
                if (outlineOnly && !outline) continue;
                unsigned char* pixel = image->pixels + (reducedRow * 256 + reducedColumn) * 4;
                for (int c = 0; c < 4; c++) pixel[c] = PaintByte(kind, pixel[c], arguments[c], alpha);
            }
        }
    }
    ReloadBoundTexture(image);
}

void DrawLine(Image* image, int x1, int y1, int x2, int y2, int red, int green, int blue, int alpha,
              int mode) {
    if (!image) return;
    // Each coordinate is ordered on its own: the line runs from (max x, max y) towards (min x,
    // min y) whichever way it was given, and stops before that end point.
    long long a = x1 > x2 ? x1 : x2, c = x1 < x2 ? x1 : x2;
    long long b = y1 > y2 ? y1 : y2, d = y1 < y2 ? y1 : y2;
    long long dx = a - c, dy = b - d;
    int arguments[4] = {red, green, blue, alpha};
    long long steps = dy < dx ? dx : dy;
    // No point of a longer line can reach the buffer.
    if (mode < 0 || mode > 2 || steps > 131072) steps = 0;
    for (long long f = 0; f < steps; f++) {
        long long x, y;
        if (dy < dx) {
            x = a - f;
            y = (long long)(b - (double)dy / (double)dx * f);
        } else {
            y = b - f;
            x = (long long)(a - (double)dx / (double)dy * f);
        }
        // x = 256 is the first pixel of the next row; points off the buffer are skipped.
        long long index = y * 256 + x;
        if (index < 0 || index >= 65536) continue;
        unsigned char* pixel = image->pixels + index * 4;
        for (int k = 0; k < 4; k++) pixel[k] = PaintByte(mode, pixel[k], arguments[k], alpha);
    }
    ReloadBoundTexture(image);
}

void RadialGlow(Image* image, int centreX, int centreY, int radius, int red, int green, int blue, int alpha) {
    if (!image) return;
    int arguments[4] = {red, green, blue, alpha};
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            double dx = (double)centreX - x, dy = (double)centreY - y;
            float distance = (float)sqrt(dx * dx + dy * dy);
            if (!((float)radius > distance)) continue;
            double weight = 255.0 - (double)distance * 255.0 / radius;
            unsigned char* pixel = image->pixels + (y * 256 + x) * 4;
            for (int c = 0; c < 4; c++) {
                double value = pixel[c] + arguments[c] * weight / 256.0;
                if (value < 0) value = 0;
                if (value > 255) value = 255;
                pixel[c] = (unsigned char)value;
            }
        }
    ReloadBoundTexture(image);
}

void StoreHeightMap(Image* image, int slot) {
    if (!image || slot < 0 || slot >= heightMapSlotCount) return;
    for (int i = 0; i < 65536; i++)
        for (int c = 0; c < 3; c++) heightMapTable[slot][i * 3 + c] = image->pixels[i * 4 + c];
}
