// The PNG encoder of the Windows and browser builds, through the header-only stb_image_write (libstb-dev).
#include "texgen/texgen.h"

#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// stb_image_write hands over the encoded PNG in pieces through this callback; context is the png
// vector passed in below, so each piece is appended in order.
static void AppendBytes(void* context, void* data, int size) {
    std::vector<unsigned char>* out = (std::vector<unsigned char>*)context;
    out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
}

int EncodePng(int width, int height, const unsigned char* rgba, int bottomUp,
              std::vector<unsigned char>* png) {
    png->clear();
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++) {
        // With bottomUp the rows are read in reverse: for height 4, output row 0 comes from input
        // row 3.
        const unsigned char* source = rgba + (size_t)(bottomUp ? height - 1 - y : y) * width * 4;
        unsigned char* target = rgb.data() + (size_t)y * width * 3;
        // Copies the first three bytes of each four-byte pixel, so alpha is dropped.
        for (int x = 0; x < width; x++) memcpy(target + (size_t)x * 3, source + (size_t)x * 4, 3);
    }
    // The row stride is width * 3 because rgb rows are packed with no padding; stb's zero on
    // failure becomes 0.
    return stbi_write_png_to_func(AppendBytes, png, width, height, 3, rgb.data(), width * 3) != 0;
}
