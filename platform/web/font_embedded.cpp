// The browser's face finder: the page carries the two Liberation faces the piece uses, under /fonts,
// and the names that stand for them on other systems (the same metric aliases fontconfig knows).
#include "platform/freetype/font_files.h"

#include <strings.h>

struct EmbeddedFace {
    const char* family;
    const char* file;
};

static const EmbeddedFace embeddedFaces[] = {
    {"Liberation Sans", "/fonts/LiberationSans-Bold.ttf"},
    {"Arial", "/fonts/LiberationSans-Bold.ttf"},
    {"Helvetica", "/fonts/LiberationSans-Bold.ttf"},
    {"Liberation Serif", "/fonts/LiberationSerif-Bold.ttf"},
    {"Times New Roman", "/fonts/LiberationSerif-Bold.ttf"},
    {"Times", "/fonts/LiberationSerif-Bold.ttf"},
};

int PrepareFontFiles() {
    return 1;
}

void ReleaseFontFiles() {}

int FindFontFile(const char* family, std::string* path, int* index, int* exact) {
    *index = 0;
    for (const EmbeddedFace& face : embeddedFaces)
        if (strcasecmp(face.family, family) == 0) {
            *path = face.file;
            *exact = 1;
            return 1;
        }
    // Any other name, the generic "sans-serif" among them, gets the sans face.
    *path = embeddedFaces[0].file;
    *exact = 0;
    return 1;
}
