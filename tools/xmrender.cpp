// xmrender: plays an XM module (or the embedded song) through the player's own block mixing, offline,
// and writes its audio, its order clock or the module bytes.
#include "music/player.h"
#include "music/song_data.h"
#include "music/wav.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static const unsigned outputRate = 44100;
static const double embeddedEndMs = 267000.0; // where the demo stops its song clock

static void PrintUsage(FILE* to) {
    fprintf(to, "usage: xmrender [--wav OUT.wav] [--seconds S] [--clock] [--dump-module OUT.xm] [FILE.xm]\n"
                "  --wav OUT.wav        write 44,100 Hz 16-bit stereo PCM of the first S seconds\n"
                "  --seconds S          how much to render (default: until the song clock passes 267,000 ms\n"
                "                       for the embedded song, 300 s for a file)\n"
                "  --clock              print 'order N row R ms T' when each new order is first heard\n"
                "  --dump-module OUT.xm write the module's bytes\n"
                "  FILE.xm              the module to play (default: the embedded song); with no option\n"
                "                       it is only loaded, to check that it can be played\n");
}

static int ReadFile(const char* path, std::vector<unsigned char>* bytes) {
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    unsigned char buffer[65536];
    size_t got;
    // One byte past the largest module is enough to refuse it; /dev/zero or a pipe never ends.
    while (bytes->size() <= 0x7fffffff && (got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    int ok = !ferror(file);
    fclose(file);
    return ok;
}

static int WriteFile(const char* path, const unsigned char* bytes, size_t size) {
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    int ok = fwrite(bytes, 1, size, file) == size;
    if (fclose(file) != 0) ok = 0;
    return ok;
}

int main(int argc, char** argv) {
    const char* wavPath = nullptr;
    const char* dumpPath = nullptr;
    const char* modulePath = nullptr;
    double seconds = -1.0;
    int clock = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (!strcmp(arg, "--clock")) {
            clock = 1;
        } else if (!strcmp(arg, "--wav") || !strcmp(arg, "--dump-module") || !strcmp(arg, "--seconds")) {
            if (i + 1 >= argc) {
                fprintf(stderr, "xmrender: %s needs a value\n", arg);
                PrintUsage(stderr);
                return 2;
            }
            const char* value = argv[++i];
            if (!strcmp(arg, "--wav"))
                wavPath = value;
            else if (!strcmp(arg, "--dump-module"))
                dumpPath = value;
            else {
                char* end = nullptr;
                errno = 0;
                seconds = strtod(value, &end);
                if (errno || end == value || *end || !(seconds >= 0.0) || seconds > 86400.0) {
                    fprintf(stderr,
                            "xmrender: --seconds wants a number of seconds from 0 to 86400, not '%s'\n",
                            value);
                    return 2;
                }
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr, "xmrender: unknown option '%s'\n", arg);
            PrintUsage(stderr);
            return 2;
        } else if (modulePath) {
            fprintf(stderr, "xmrender: only one module can be played (got '%s' and '%s')\n", modulePath, arg);
            return 2;
        } else {
            modulePath = arg;
        }
    }

    std::vector<unsigned char> fileBytes;
    const unsigned char* moduleBytes;
    size_t moduleSize;
    const char* moduleName = modulePath ? modulePath : "embedded song";
    if (modulePath) {
        if (!ReadFile(modulePath, &fileBytes)) {
            fprintf(stderr, "xmrender: %s: cannot read the file: %s\n", modulePath, strerror(errno));
            return 1;
        }
        if (fileBytes.size() > 0x7fffffff) {
            fprintf(stderr, "xmrender: %s: file is too large to be a module\n", modulePath);
            return 1;
        }
        moduleBytes = fileBytes.data();
        moduleSize = fileBytes.size();
    } else {
        if (embeddedSongSize == 0) {
            fprintf(stderr, "xmrender: this build has no embedded song; give a module file\n");
            return 1;
        }
        moduleBytes = embeddedSong;
        moduleSize = embeddedSongSize;
    }

    if (dumpPath && !WriteFile(dumpPath, moduleBytes, moduleSize)) {
        fprintf(stderr, "xmrender: %s: cannot write the module: %s\n", dumpPath, strerror(errno));
        return 1;
    }
    SetMemoryFileBytes(moduleBytes, (int32_t)moduleSize);
    UseMemoryFileSource();
    Song* song = LoadSong(moduleName);
    if (!song) {
        fprintf(stderr, "xmrender: %s: %s\n", moduleName, songLoadError ? songLoadError : "cannot be loaded");
        return 1;
    }

    // Without --wav or --clock there is nothing to render: loading the module was the whole check.
    if (!wavPath && !clock) {
        FreeSong(song);
        return 0;
    }
    StartOfflineRender(song, outputRate);
    int blockFrames = BlockFramesForRate(outputRate);
    // The embedded song runs, as in the demo, until its clock passes the end; a file for 300 s.
    int64_t wantFrames = -1;
    if (seconds >= 0.0)
        wantFrames = (int64_t)llround(seconds * outputRate);
    else if (modulePath)
        wantFrames = (int64_t)300 * outputRate;

    std::vector<short> pcm;
    std::vector<short> block((size_t)blockFrames * 2);
    int64_t rendered = 0;
    int lastOrder = -1;
    for (;;) {
        if (wantFrames >= 0 && rendered >= wantFrames) break;
        PositionRecord record = RenderBlock(song, block.data());
        int64_t take = blockFrames;
        if (wantFrames >= 0 && rendered + take > wantFrames) take = wantFrames - rendered;
        if (wavPath) pcm.insert(pcm.end(), block.begin(), block.begin() + take * 2);
        rendered += take;
        if (clock && record.order != lastOrder) {
            printf("order %d row %d ms %u\n", record.order, record.row, record.timeMs);
            lastOrder = record.order;
        }
        if (wantFrames < 0 && record.timeMs > embeddedEndMs) break;
    }
    FreeSong(song);
    SetMemoryFileBytes(nullptr, 0);

    if (wavPath && !WriteWav(wavPath, pcm.data(), (unsigned)(pcm.size() / 2), outputRate)) {
        fprintf(stderr, "xmrender: %s: cannot write the audio\n", wavPath);
        return 1;
    }
    return 0;
}
