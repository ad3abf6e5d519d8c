// The PNG encoder of the Linux build, through libpng.
#include "texgen/png.h"

#include <cstring>
#include <png.h>
#include <vector>

// libpng would print its own lines; a failure is reported once, by WritePng.
static void PngError(png_structp png, png_const_charp) {
    // Jumps back to the setjmp in EncodePng, which then skips the rest of the writing and leaves
    // written at 0.
    png_longjmp(png, 1);
}
static void PngWarning(png_structp, png_const_charp) {}

int EncodePng(FILE* file, int width, int height, const unsigned char* rgba) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row((size_t)width * 3);
    int written = 0;
    // setjmp returns 0 on the first pass; after a PngError jump it returns nonzero and control
    // goes straight to the cleanup.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++) {
            const unsigned char* source = rgba + (size_t)y * width * 4;
            // Keeps the first three bytes of each pixel and drops alpha.
            for (int x = 0; x < width; x++) memcpy(&row[(size_t)x * 3], source + (size_t)x * 4, 3);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = 1;
    }
    // Runs after success and after a jump alike, so both structs are freed on either path.
    png_destroy_write_struct(&png, &info);
    return written;
}
