// The font backend under text.cpp: each system's folder of platform/ names the file that turns a face into
// glyph display lists.
#pragma once

static const int firstCode = 32;  // the first character code with a glyph list
static const int glyphCount = 96; // codes 32..127

// Compiles lists base .. base + 95, one per code from 32: the code's glyph of the bold face faceName
// with a character height of pixelSize pixels, as glBitmap, advancing the raster position. A face
// that does not exist falls back to a bold sans face with one warning on stderr.
void BuildGlyphLists(unsigned int base, const char* faceName, int pixelSize);
