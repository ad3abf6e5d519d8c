// Decoded with stb_image (libstb-dev), which the Windows build of the tests can use as well, and which
// shares nothing with either build's writer.
#include "tests/support/png_read.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

std::vector<unsigned char> ReadPng(const std::string& path, int* width, int* height) {
    std::vector<unsigned char> rgb;
    if (stbi_is_16_bit(path.c_str())) return rgb;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), width, height, &channels, 0);
    if (pixels && channels == 3) rgb.assign(pixels, pixels + (size_t)*width * *height * 3);
    stbi_image_free(pixels);
    return rgb;
}
