// The PNG encoder of the Linux build, through libpng.
#include "texgen/texgen.h"

#include <cstring>
#include <png.h>

// libpng would print its own lines; a failure is reported once, by the caller.
static void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
static void PngWarning(png_structp, png_const_charp) {}

static void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    std::vector<unsigned char>* out = (std::vector<unsigned char>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + size);
}
static void FlushNothing(png_structp) {}

int EncodePng(int width, int height, const unsigned char* rgba, int bottomUp,
              std::vector<unsigned char>* png) {
    png->clear();
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    std::vector<unsigned char> row((size_t)width * 3);
    int encoded = 0;
    if (info && !setjmp(png_jmpbuf(writer))) {
        png_set_write_fn(writer, png, AppendBytes, FlushNothing);
        png_set_IHDR(writer, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // zlib's level 3 compresses a frame in about 40 % of the default level's time, for files about a
        // fifth larger: a capture waits on compression, and the pixels are the same.
        png_set_compression_level(writer, 3);
        png_write_info(writer, info);
        for (int y = 0; y < height; y++) {
            const unsigned char* source = rgba + (size_t)(bottomUp ? height - 1 - y : y) * width * 4;
            for (int x = 0; x < width; x++) memcpy(&row[(size_t)x * 3], source + (size_t)x * 4, 3);
            png_write_row(writer, row.data());
        }
        png_write_end(writer, nullptr);
        encoded = 1;
    }
    png_destroy_write_struct(&writer, &info);
    return encoded;
}
