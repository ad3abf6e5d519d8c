// Writing a PNG file, the same on every system; the encoder under it is each system's own.
#include "texgen/texgen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// A missing path or pixels, or a non-positive size, fails before encoding with one stderr line and
// 0.
int WritePng(const char* path, int width, int height, const unsigned char* rgba) {
    if (!path || !rgba || width <= 0 || height <= 0) {
        fprintf(stderr, "tolvarin: nothing to write to %s\n", path ? path : "(no path)");
        return 0;
    }
    std::vector<unsigned char> png;
    // bottomUp 0 reads rows top down, as the image record stores them; the whole PNG is built in
    // memory before the file is opened.
    if (!EncodePng(width, height, rgba, 0, &png)) {
        fprintf(stderr, "tolvarin: cannot encode %s\n", path);
        return 0;
    }
    return WriteEncodedPng(path, png);
}

int WriteEncodedPng(const char* path, const std::vector<unsigned char>& png) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "tolvarin: cannot write %s: %s\n", path, strerror(errno));
        return 0;
    }
    int written = fwrite(png.data(), 1, png.size(), file) == png.size();
    // A failed close can lose buffered bytes, so it fails the write too.
    if (fclose(file) != 0) written = 0;
    if (!written) fprintf(stderr, "tolvarin: cannot write %s: %s\n", path, strerror(errno));
    return written;
}
