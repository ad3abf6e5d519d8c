// PNG export of the texture set and the height map, for inspecting the textures outside the demo.
#include "texgen/texgen.h"

#include <GL/gl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Writes each of the twelve generated textures and height map 0 to PNG files in a given directory,
// creating the directory if it is missing. DumpTextures generates the texture set, reads each
// texture back from OpenGL as 256x256 RGBA into one reused buffer, and names the file after the
// slot and its entry here; it returns 0 at the first failure, otherwise the height map's WritePng
// result.
static const char* const slotNames[12] = {"texQuadChecker", "texDarkRipple", "texGreenMottle", "texGreyNoise",
                                          "texRustNoise",   "texBlueBands",  "texGreyPanels",  "texBlockGrid",
                                          "texBlueCells",   "texGreyCells",  "texCellBricks",  "texGlow"};

int DumpTextures(const char* dir) {
    if (!dir || !*dir) {
        fprintf(stderr, "tolvarin: no output directory given\n");
        return 0;
    }
    std::error_code error;
    if (!std::filesystem::exists(dir, error) && !std::filesystem::create_directory(dir, error)) {
        fprintf(stderr, "tolvarin: cannot create %s: %s\n", dir, error.message().c_str());
        return 0;
    }
    GenerateTextures();
    // A zero first texture name is taken as the whole set failing.
    if (!textureTable[0]) {
        fprintf(stderr, "tolvarin: the texture set could not be generated\n");
        return 0;
    }
    std::vector<unsigned char> pixels(256 * 256 * 4);
    for (int slot = 0; slot < 12; slot++) {
        glBindTexture(GL_TEXTURE_2D, textureTable[slot]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Slot 3 gives "03-texGreyNoise.png"; the zero keeps the names in slot order.
        std::string path = std::string(dir) + "/" + (slot < 10 ? "0" : "") + std::to_string(slot) + "-" +
                           slotNames[slot] + ".png";
        if (!WritePng(path.c_str(), 256, 256, pixels.data())) return 0;
    }
    // Each of the three height values per pixel keeps only its low byte; alpha 255 makes the PNG
    // opaque.
    for (int i = 0; i < 65536; i++) {
        for (int c = 0; c < 3; c++) pixels[i * 4 + c] = (unsigned char)heightMapTable[0][i * 3 + c];
        pixels[i * 4 + 3] = 255;
    }
    return WritePng((std::string(dir) + "/heightmap.png").c_str(), 256, 256, pixels.data());
}
