// Bitmap-font text: 96 glyph display lists for the codes 32..127, built for every call and drawn at
// a raster position. How a face becomes glBitmap lists is the font backend's (font.h).
#include "text/text.h"

#include "text/font.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

unsigned int fontBase = 0;
float textScale = 1.0f;

void BuildFont(int size, const char* faceName) {
    fontBase = glGenLists(glyphCount);
    if (!fontBase) return;
    // A negative size would ask Windows for a cell height; both mean the character height here.
    int pixelSize = (int)(abs(size) * textScale);
    if (pixelSize < 1) pixelSize = 1;
    BuildGlyphLists(fontBase, faceName ? faceName : "", pixelSize);
}

static void PrintTextList(const char* format, va_list arguments) {
    if (!format) return;
    // Longer text is cut at 255 characters.
    char text[256];
    vsnprintf(text, sizeof text, format, arguments);
    // Codes without a glyph list would call whatever list has that name; they draw nothing.
    unsigned char codes[256];
    int length = 0;
    for (const char* c = text; *c; c++) {
        unsigned char code = (unsigned char)*c;
        if (code >= firstCode && code < firstCode + glyphCount) codes[length++] = code;
    }
    if (!fontBase || !length) return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(fontBase - firstCode);
    glCallLists(length, GL_UNSIGNED_BYTE, codes);
    glPopAttrib();
}

void PrintText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintTextList(format, arguments);
    va_end(arguments);
}

void KillFont() {
    if (fontBase) glDeleteLists(fontBase, glyphCount);
}

void PrintTextAt(const char* faceName, int size, float x, float y, float z, float red, float green,
                 float blue, unsigned char keepBlend, const char* format, ...) {
    BuildFont(size, faceName);
    if (!keepBlend) glDisable(GL_BLEND);
    glPushMatrix();
    // Colour before position: the raster colour is latched by glRasterPos.
    glColor3f(red, green, blue);
    glLoadIdentity();
    glRasterPos3f(x, y, z);
    va_list arguments;
    va_start(arguments, format);
    PrintTextList(format, arguments);
    va_end(arguments);
    glPopMatrix();
    if (!keepBlend) glEnable(GL_BLEND);
    KillFont();
}
