// composer --cpp FILE | --xm FILE | --clock: writes the song as a C++ byte array or as an .xm file, or
// prints when each order is first heard.
#include "tools/composer/composer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: composer --cpp FILE | --xm FILE | --clock\n");
    return 2;
}

// Writes through a temporary name so that an interrupted build never leaves half a file behind.
int WriteFile(const char* path, const void* data, size_t size) {
    std::string temporary = std::string(path) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "composer: cannot write %s\n", temporary.c_str());
        return 0;
    }
    int ok = std::fwrite(data, 1, size, file) == size;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        std::fprintf(stderr, "composer: cannot write %s\n", path);
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

void PrintClock(const XmModule& module) {
    int lastOrder = -1;
    for (const ClockEntry& e : SongClock(module, 290000)) {
        if (e.order == lastOrder) continue;
        std::printf("order %2d pattern %2d at %6u ms\n", e.order, module.orders[e.order], e.timeMs);
        lastOrder = e.order;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--clock")) {
        PrintClock(ComposeSong());
        return 0;
    }
    if (argc != 3) return Usage();
    std::vector<uint8_t> bytes = WriteXm(ComposeSong());
    if (!std::strcmp(argv[1], "--xm")) return WriteFile(argv[2], bytes.data(), bytes.size()) ? 0 : 1;
    if (!std::strcmp(argv[1], "--cpp")) {
        std::string text = WriteCppArray(bytes);
        return WriteFile(argv[2], text.data(), text.size()) ? 0 : 1;
    }
    return Usage();
}
