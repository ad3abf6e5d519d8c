// Stands in for the texture set until the generators land.
#include "texgen/texgen.h"

void GenerateTextures() {}
int WritePng(const char*, int, int, const unsigned char*) { return 0; }
int DumpTextures(const char*) { return 0; }
