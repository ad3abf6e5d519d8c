// The font backend of the Linux and browser builds: the face finder resolves a face name to a bold
// TrueType file, FreeType renders each code 32..127 as a 1-bit glyph at a pixel size equal to the character
// height, and each glyph becomes a glBitmap display list.
#include "text/font.h"
#include "platform/freetype/font_files.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One rendered glyph, rows bottom to top as glBitmap reads them, each row whole bytes.
struct Glyph {
    int width;
    int rows;
    float originX; // glBitmap xorig: the pen lies this far right of the bitmap's left edge
    float originY; // glBitmap yorig: the baseline lies this far above the bitmap's bottom row
    float advance; // pixels the raster position moves after the glyph
    std::vector<unsigned char> bits;
};

// The rasterised glyphs of one face at one size. Resolving and rendering are cached across calls;
// the display lists are not.
struct GlyphSet {
    std::string faceName;
    int pixelSize;
    Glyph glyphs[glyphCount];
};

static FT_Library library = nullptr;
static std::vector<std::unique_ptr<GlyphSet>> glyphCache;

// At exit: the cached glyphs, FreeType and the face finder's own state, so that leak checkers see
// nothing left behind.
static void ReleaseFonts() {
    glyphCache.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    ReleaseFontFiles();
}

// Opens the bold face for faceName, falling back to a bold sans face with one warning.
static FT_Face OpenFace(const char* faceName) {
    static int finderReady = 0;
    if (!finderReady) {
        finderReady = PrepareFontFiles() ? 1 : -1;
        atexit(ReleaseFonts);
    }
    if (!library && FT_Init_FreeType(&library)) {
        library = nullptr;
        fprintf(stderr, "text: FreeType could not be initialised, text is not drawn\n");
        return nullptr;
    }
    std::string path;
    int index = 0, exact = 0;
    FT_Face face = nullptr;
    if (finderReady > 0 && FindFontFile(faceName, &path, &index, &exact) && exact &&
        !FT_New_Face(library, path.c_str(), index, &face))
        return face;
    static std::vector<std::string> warned;
    int seen = 0;
    for (const std::string& name : warned) seen |= name == faceName;
    if (!seen) {
        warned.push_back(faceName);
        fprintf(stderr, "text: no font face \"%s\", using a bold sans face\n", faceName);
    }
    if (finderReady > 0 && FindFontFile("sans-serif", &path, &index, &exact) &&
        !FT_New_Face(library, path.c_str(), index, &face))
        return face;
    fprintf(stderr, "text: no usable font face, text is not drawn\n");
    return nullptr;
}

// Renders codes 32..127 as 1-bit bitmaps; a code the face cannot render becomes an empty glyph.
static void RenderGlyphs(FT_Face face, GlyphSet* set) {
    for (int i = 0; i < glyphCount; i++) {
        Glyph& glyph = set->glyphs[i];
        glyph = Glyph{0, 0, 0, 0, 0, {}};
        if (!face || FT_Load_Char(face, firstCode + i, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.advance = slot->advance.x / 64.0f;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || !bitmap.buffer) continue;
        glyph.width = (int)bitmap.width;
        glyph.rows = (int)bitmap.rows;
        glyph.originX = (float)-slot->bitmap_left;
        glyph.originY = (float)(glyph.rows - slot->bitmap_top);
        int rowBytes = (glyph.width + 7) / 8;
        glyph.bits.resize((size_t)rowBytes * glyph.rows);
        for (int row = 0; row < glyph.rows; row++) {
            // FreeType stores the top row first; glBitmap wants the bottom row first.
            const unsigned char* source = bitmap.pitch >= 0
                                              ? bitmap.buffer + row * bitmap.pitch
                                              : bitmap.buffer + (glyph.rows - 1 - row) * -bitmap.pitch;
            memcpy(glyph.bits.data() + (size_t)(glyph.rows - 1 - row) * rowBytes, source, rowBytes);
        }
    }
}

static const GlyphSet* FindGlyphs(const char* faceName, int pixelSize) {
    for (const std::unique_ptr<GlyphSet>& set : glyphCache)
        if (set->pixelSize == pixelSize && set->faceName == faceName) return set.get();
    GlyphSet* set = new GlyphSet;
    glyphCache.emplace_back(set);
    set->faceName = faceName;
    set->pixelSize = pixelSize;
    FT_Face face = OpenFace(faceName);
    if (face && FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixelSize)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    RenderGlyphs(face, set);
    if (face) FT_Done_Face(face);
    return set;
}

void BuildGlyphLists(unsigned int base, const char* faceName, int pixelSize) {
    const GlyphSet* set = FindGlyphs(faceName, pixelSize);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int i = 0; i < glyphCount; i++) {
        const Glyph& glyph = set->glyphs[i];
        glNewList(base + i, GL_COMPILE);
        glBitmap(glyph.width, glyph.rows, glyph.originX, glyph.originY, glyph.advance, 0,
                 glyph.bits.empty() ? nullptr : glyph.bits.data());
        glEndList();
    }
    glPopClientAttrib();
}
