// The PNG encoder under WritePng: one file per system (png_libpng.cpp, png_stb.cpp).
#pragma once

#include <cstdio>

// Writes an 8-bit RGBA image to file as an 8-bit RGB PNG: neither the textures nor a read-back frame
// carry a meaningful alpha. 1 when the encoder handed everything to the file, 0 otherwise.
int EncodePng(FILE* file, int width, int height, const unsigned char* rgba);
