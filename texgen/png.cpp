// Writing a PNG file, the same on every system; the encoder under it is each system's own.
#include "texgen/png.h"
#include "texgen/texgen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int WritePng(const char* path, int width, int height, const unsigned char* rgba) {
    if (!path || !rgba || width <= 0 || height <= 0) {
        fprintf(stderr, "tolvarin: nothing to write to %s\n", path ? path : "(no path)");
        return 0;
    }
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "tolvarin: cannot write %s: %s\n", path, strerror(errno));
        return 0;
    }
    int written = EncodePng(file, width, height, rgba);
    if (ferror(file)) written = 0;
    if (fclose(file) != 0) written = 0;
    if (!written) fprintf(stderr, "tolvarin: cannot write %s\n", path);
    return written;
}
