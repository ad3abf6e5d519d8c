#include "music/wav.h"

#include <cstdint>
#include <cstdio>

static void Put16(unsigned char* at, unsigned value) {
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

static void Put32(unsigned char* at, uint32_t value) {
    Put16(at, value & 0xffff);
    Put16(at + 2, value >> 16);
}

int WriteWav(const char* path, const short* samples, unsigned frames, unsigned rate) {
    uint32_t dataBytes = frames * 4u;
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16, 0, 0, 0, 1, 0, 2, 0};
    Put32(header + 4, 36 + dataBytes);
    Put32(header + 24, rate);
    Put32(header + 28, rate * 4);
    Put16(header + 32, 4);
    Put16(header + 34, 16);
    header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
    Put32(header + 40, dataBytes);

    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 0;
    int ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // Little-endian samples, written byte by byte so the file is the same on any host.
    unsigned char buffer[4096];
    size_t fill = 0;
    for (size_t i = 0; ok && i < (size_t)frames * 2; i++) {
        Put16(buffer + fill, (unsigned)(uint16_t)samples[i]);
        fill += 2;
        if (fill == sizeof buffer) {
            ok = std::fwrite(buffer, 1, fill, file) == fill;
            fill = 0;
        }
    }
    if (ok && fill > 0) ok = std::fwrite(buffer, 1, fill, file) == fill;
    if (std::fclose(file) != 0) ok = 0;
    return ok;
}
