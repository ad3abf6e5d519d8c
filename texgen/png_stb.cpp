// The PNG encoder of the Windows and browser builds, through the header-only stb_image_write (libstb-dev).
#include "texgen/png.h"

#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static void WriteToFile(void* context, void* data, int size) {
    fwrite(data, 1, (size_t)size, (FILE*)context);
}

int EncodePng(FILE* file, int width, int height, const unsigned char* rgba) {
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < (size_t)width * height; i++) memcpy(&rgb[i * 3], rgba + i * 4, 3);
    return stbi_write_png_to_func(WriteToFile, file, width, height, 3, rgb.data(), width * 3) != 0;
}
