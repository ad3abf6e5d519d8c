// composer --cpp FILE | --xm FILE | --order-times FILE | --clock: writes the song as a C++ byte array or
// as an .xm file, writes when each order is first heard as a C++ header, or prints it.
#include "base/output_file.h"
#include "tools/composer/composer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: composer --cpp FILE | --xm FILE | --order-times FILE | --clock\n");
    return 2;
}

// Written through a partial name, so an interrupted build never leaves half a file behind.
int WriteFile(const char* path, const void* data, size_t size) {
    if (WriteOutput(path, data, size)) return 1;
    std::fprintf(stderr, "composer: cannot write %s: %s\n", path, std::strerror(errno));
    return 0;
}

// The first block of each order, in the order they are heard.
std::vector<ClockEntry> OrdersFirstHeard(const XmModule& module) {
    std::vector<ClockEntry> heard;
    for (const ClockEntry& e : SongClock(module, 290000)) {
        if (heard.empty() || e.order != heard.back().order) heard.push_back(e);
    }
    return heard;
}

void PrintClock(const XmModule& module) {
    for (const ClockEntry& e : OrdersFirstHeard(module))
        std::printf("order %2d pattern %2d at %6u ms\n", e.order, module.orders[e.order], e.timeMs);
}

// The tests time the scenes' sections by this table rather than by numbers of their own, so a change
// to the song moves them all at once. The song plays its orders once each, in rising sequence.
std::string WriteOrderTimes(const XmModule& module) {
    std::string text =
        "// Written by the composer: the song time (ms) at which each order of the song is first heard.\n"
        "#pragma once\n\n"
        "const unsigned orderStartMs[] = {";
    std::vector<ClockEntry> heard = OrdersFirstHeard(module);
    for (size_t i = 0; i < heard.size(); i++) {
        if (heard[i].order != (int)i) break;
        text += (i % 10 == 0 ? "\n    " : " ") + std::to_string(heard[i].timeMs) + ",";
    }
    text += "\n};\nconst int orderStartCount = sizeof orderStartMs / sizeof orderStartMs[0];\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--clock")) {
        PrintClock(ComposeSong());
        return 0;
    }
    if (argc != 3) return Usage();
    if (!std::strcmp(argv[1], "--order-times")) {
        std::string text = WriteOrderTimes(ComposeSong());
        return WriteFile(argv[2], text.data(), text.size()) ? 0 : 1;
    }
    std::vector<uint8_t> bytes = WriteXm(ComposeSong());
    if (!std::strcmp(argv[1], "--xm")) return WriteFile(argv[2], bytes.data(), bytes.size()) ? 0 : 1;
    if (!std::strcmp(argv[1], "--cpp")) {
        std::string text = WriteCppArray(bytes);
        return WriteFile(argv[2], text.data(), text.size()) ? 0 : 1;
    }
    return Usage();
}
