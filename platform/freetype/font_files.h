// Where the FreeType backend finds its faces: fontconfig on Linux, the fonts built into the page in a
// browser. One file per system implements it.
#pragma once

#include <string>

int PrepareFontFiles(); // 1 when faces can be looked up
void ReleaseFontFiles();
// The file of a bold face of that family, and whether it is that family (or a metric alias of it)
// rather than the generic fallback; 0 when there is no file at all.
int FindFontFile(const char* family, std::string* path, int* index, int* exact);
