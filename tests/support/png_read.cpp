#include "tests/support/png_read.h"

#include <cstdio>
#include <png.h>

std::vector<unsigned char> ReadPng(const std::string& path, int* width, int* height) {
    std::vector<unsigned char> rgb;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return rgb;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        *width = (int)png_get_image_width(png, info);
        *height = (int)png_get_image_height(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            rgb.resize((size_t)*width * *height * 3);
            for (int y = 0; y < *height; y++) png_read_row(png, rgb.data() + (size_t)y * *width * 3, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return rgb;
}
