/*
 * Sums absolute differences of the first three channels over the shorter picture, and counts
 * pixels whose worst channel is over 4 or over 16 levels off.
 */
#include "tests/support/picture_diff.h"

#include <algorithm>
#include <cstdlib>

PictureDifference ComparePictures(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                  int bytesPerPixel) {
    size_t size = std::min(a.size(), b.size());
    long long sum = 0, far = 0, farther = 0, pixels = 0;
    for (size_t i = 0; i + bytesPerPixel <= size; i += bytesPerPixel, pixels++) {
        int worst = 0;
        for (int c = 0; c < 3; c++) {
            int d = std::abs(a[i + c] - b[i + c]);
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > 4) far++;
        if (worst > 16) farther++;
    }
    // With no whole pixel the result is all zeros rather than a division by zero.
    if (pixels == 0) return {0, 0, 0};
    return {(double)sum / (3.0 * pixels), (double)far / pixels, (double)farther / pixels};
}
