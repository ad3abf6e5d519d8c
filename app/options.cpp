#include "app/options.h"

#include <cstring>

void PrintUsage(FILE* out) {
    std::fputs("usage: tolvarin [--windowed | --fullscreen] [--dump-textures DIR] [--help]\n"
               "  --windowed            run in a 1024x768 window without asking\n"
               "  --fullscreen          run full screen at 1024x768 without asking\n"
               "  --dump-textures DIR   write the texture set and the height map as PNG files, then quit\n"
               "  --help                show this text\n",
               out);
}

int ParseOptions(int argc, char** argv, AppOptions* options) {
    *options = AppOptions{-1, nullptr};
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return OptionsHelp;
        if (std::strcmp(arg, "--windowed") == 0) {
            options->screenMode = 0;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            options->screenMode = 1;
        } else if (std::strcmp(arg, "--dump-textures") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tolvarin: --dump-textures needs a folder\n");
                return OptionsBad;
            }
            options->dumpTexturesDir = argv[++i];
        } else {
            std::fprintf(stderr, "tolvarin: unknown option '%s'\n", arg);
            return OptionsBad;
        }
    }
    return OptionsRun;
}
