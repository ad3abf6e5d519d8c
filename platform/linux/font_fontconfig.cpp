// The Linux face finder: fontconfig, with its metric aliases (Arial is Liberation Sans, Times New
// Roman is Liberation Serif).
#include "platform/freetype/font_files.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

int PrepareFontFiles() {
    return FcInit() ? 1 : 0;
}

void ReleaseFontFiles() {
    FcFini();
}

// The file fontconfig picks for a bold face of that family, and whether it is that family (or a
// metric alias of it) rather than the generic fallback.
int FindFontFile(const char* family, std::string* path, int* index, int* exact) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    int found = 0;
    *exact = 0;
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* matchedFamily = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            *path = (const char*)file;
            if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
            found = 1;
        }
        // Substitution binds the family and its metric aliases strongly and appends the generic
        // fallbacks weakly; a match among the strong ones is the face asked for.
        if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch) {
            FcValue candidate;
            FcValueBinding binding;
            for (int i = 0;
                 FcPatternGetWithBinding(pattern, FC_FAMILY, i, &candidate, &binding) == FcResultMatch; i++)
                if (binding != FcValueBindingWeak && candidate.type == FcTypeString &&
                    !strcasecmp((const char*)candidate.u.s, (const char*)matchedFamily)) {
                    *exact = 1;
                    break;
                }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}
