// The PNG writer of the Windows build, through the header-only stb_image_write (libstb-dev).
#include "texgen/texgen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static void WriteToFile(void* context, void* data, int size) {
    FILE* file = (FILE*)context;
    fwrite(data, 1, (size_t)size, file);
}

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
    // Written as RGB: neither the textures nor a read-back frame carry a meaningful alpha.
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < (size_t)width * height; i++) memcpy(&rgb[i * 3], rgba + i * 4, 3);
    int written = stbi_write_png_to_func(WriteToFile, file, width, height, 3, rgb.data(), width * 3) != 0;
    if (ferror(file)) written = 0;
    if (fclose(file) != 0) written = 0;
    if (!written) fprintf(stderr, "tolvarin: cannot write %s\n", path);
    return written;
}
