// Bitmap-font text: each call builds glyph display lists for codes 32..127 from
// a system TrueType face (bold, 1-bit), prints one formatted line at a raster
// position and deletes the lists again.
#pragma once

extern unsigned int fontBase; // first of the 96 glyph lists while they exist
extern float textScale;       // multiplies every character height (capture at other sizes)

// Builds the 96 glyph lists of faceName at a character height of size pixels.
void BuildFont(int size, const char* faceName);
// Formats (cut to 255 characters) and draws at the current raster position.
void PrintText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Deletes the 96 glyph lists.
void KillFont();
// Builds a font, draws one line at eye position (x, y, z) in one colour and deletes the font;
// keepBlend 0 draws unblended and leaves GL_BLEND enabled afterwards.
void PrintTextAt(const char* faceName, int size, float x, float y, float z, float red, float green,
                 float blue, unsigned char keepBlend, const char* format, ...)
    __attribute__((format(printf, 10, 11)));
