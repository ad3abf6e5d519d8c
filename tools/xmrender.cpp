// xmrender: plays an XM module (or the embedded song) through the player's own block mixing, offline,
// and writes its audio, its order clock or the module bytes.
#include "base/output_file.h"
#include "base/platform.h"
#include "music/music.h"
#include "music/player.h"
#include "music/song_data.h"
#include "music/wav.h"
#include "tools/loudness.h"

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const unsigned outputRate = 44100;
// Six hours: a WAV file's 32-bit sizes hold at most about 6.7 hours of 44,100 Hz 16-bit stereo.
static const double maxSeconds = 21600.0;
// A file renders at most an hour unless asked: a song whose pattern loops never let it end stops there.
static const double fileSeconds = 3600.0;
static const int maxLoops = 100000;
// Blocks rendered between two writes: few large writes cost less than many small ones.
enum { BlocksPerWrite = 64 };

static void PrintUsage(FILE* to) {
    fprintf(to, "usage: xmrender [--wav OUT.wav] [--seconds S] [--loops N] [--solo C] [--clock] [--levels]\n"
                "                [--dump-module OUT.xm] [FILE.xm]\n"
                "  --wav OUT.wav        write 44,100 Hz 16-bit stereo PCM; it is written as OUT.wav.part\n"
                "                       and renamed when complete\n"
                "  --seconds S          render at most S seconds, 0 to 21600 (6 hours, about the most a WAV\n"
                "                       file holds; default: 3600 for a file, and for the embedded song\n"
                "                       until its clock passes 267,000 ms)\n"
                "  --loops N            play the song N times through, 0 to 100000, 0 for no end; a pass\n"
                "                       ends where the song would play an order and row it has already\n"
                "                       played (a jump back, or the restart after the last order); a\n"
                "                       pattern loop is part of the pass. Default: 1 for a file; the\n"
                "                       embedded song ends by its clock unless --loops is given\n"
                "  --solo C             hear only channel C, counted from 0 as the pattern's columns are\n"
                "                       (a tracker shows it as C + 1); every channel's commands still run\n"
                "                       (speed, tempo, jumps, breaks, global volume, pattern delay), only\n"
                "                       the others' notes are not heard. Repeat it to hear several channels\n"
                "  --clock              print 'order N row R ms T audio A' when each new order is first\n"
                "                       heard: T is the song's clock, A the milliseconds of audio before it\n"
                "  --levels             print each order's level, stereo correlation, loudness and pitch\n"
                "                       classes as it ends, then the level of the last 1.5 s and the\n"
                "                       loudness of the whole render. Loudness is K-weighted as broadcast\n"
                "                       meters weigh it (ITU-R BS.1770), ungated, in LUFS: a full-scale\n"
                "                       1 kHz sine reads -3.01 in one channel, 0.00 in both\n"
                "  --dump-module OUT.xm write the module's bytes, through OUT.xm.part as the audio\n"
                "  FILE.xm              the module to play (default: the embedded song); with no option\n"
                "                       it is only loaded, to check that it can be played\n");
}

// Reads a whole file into memory from malloc; 0 with errno set when it cannot (ENOMEM when memory runs out).
static int ReadFile(const char* path, unsigned char** bytes, size_t* size) {
    *bytes = nullptr;
    *size = 0;
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    size_t capacity = 0;
    int ok = 1;
    // One byte past the largest module is enough to refuse it; /dev/zero or a pipe never ends.
    while (*size <= 0x7fffffff) {
        if (*size == capacity) {
            size_t larger = capacity ? capacity * 2 : 65536;
            unsigned char* grown = (unsigned char*)realloc(*bytes, larger);
            if (!grown) {
                errno = ENOMEM;
                ok = 0;
                break;
            }
            *bytes = grown;
            capacity = larger;
        }
        size_t got = fread(*bytes + *size, 1, capacity - *size, file);
        *size += got;
        if (got == 0) break;
    }
    if (ok && ferror(file)) ok = 0;
    int error = errno;
    fclose(file);
    errno = error;
    if (!ok) {
        free(*bytes);
        *bytes = nullptr;
    }
    return ok;
}

// The mix measured as it is heard, so that a change to a song can be compared section by section: a line
// each time an order ends with its level, how alike the two sides are, its loudness and which notes it
// plays, and at the end the level of the last 1.5 s and the loudness of the whole. Memory stays constant
// however long the render.
struct LevelMeter {
    int tuned[256]; // 1 for an instrument the module plays at more than four notes (not a drum or noise)
    int order;      // the order being measured; -1 before the first block
    uint32_t startMs;
    double leftLeft, rightRight, leftRight;
    double weighted; // K-weighted squares of both sides
    int64_t frames;
    Biquad shelf[2], highPass[2]; // the K weighting of each side, run through the whole render
    double wholeWeighted;
    int64_t wholeFrames;
    double tail[128]; // sums of squares of the last blocks, a ring
    int tailBlocks, tailNext, tailFilled;
};

static double Decibels(double sumSquares, double values) {
    return values > 0 && sumSquares > 0 ? 10.0 * log10(sumSquares / values / (32768.0 * 32768.0)) : -200.0;
}

static void StartLevels(LevelMeter* meter, const Song* song) {
    memset(meter, 0, sizeof *meter);
    meter->order = -1;
    static unsigned char seen[256][97];
    memset(seen, 0, sizeof seen);
    for (int p = 0; p < song->patternCount; p++)
        for (int i = 0; i < song->patterns[p].rows * song->channelCount; i++) {
            const PatternCell& cell = song->patterns[p].cells[i];
            if (cell.note >= 1 && cell.note <= 96 && !seen[cell.instrument][cell.note]++)
                meter->tuned[cell.instrument]++;
        }
    for (int& t : meter->tuned) t = t > 4;
    for (int side = 0; side < 2; side++) KWeighting(outputRate, &meter->shelf[side], &meter->highPass[side]);
    int blockFrames = BlockFramesForRate(outputRate);
    meter->tailBlocks = (int)((1.5 * outputRate + blockFrames - 1) / blockFrames);
    if (meter->tailBlocks > 128) meter->tailBlocks = 128;
}

// One order's line: the pitch classes it strikes on tuned instruments, most used first.
static void PrintOrderLevel(const Song* song, const LevelMeter* meter) {
    static const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    double correlation = meter->leftLeft > 0 && meter->rightRight > 0
                             ? meter->leftRight / sqrt(meter->leftLeft * meter->rightRight)
                             : 1.0;
    printf("order %d pattern %d ms %u level %.1f dB correlation %.2f loudness %.2f LUFS notes", meter->order,
           song->orderTable[meter->order], meter->startMs,
           Decibels(meter->leftLeft + meter->rightRight, 2.0 * meter->frames), correlation,
           Lufs(meter->weighted, (double)meter->frames));
    int counts[12] = {0};
    const Pattern& pattern = song->patterns[song->orderTable[meter->order]];
    for (int i = 0; i < pattern.rows * song->channelCount; i++) {
        const PatternCell& cell = pattern.cells[i];
        if (cell.note >= 1 && cell.note <= 96 && meter->tuned[cell.instrument])
            counts[(cell.note - 1) % 12]++;
    }
    for (;;) {
        int best = 0;
        for (int pc = 1; pc < 12; pc++)
            if (counts[pc] > counts[best]) best = pc;
        if (!counts[best]) break;
        printf(" %s:%d", names[best], counts[best]);
        counts[best] = 0;
    }
    printf("\n");
}

// A block counts for the order it ends in, as the block clock reports it.
static void MeasureBlock(const Song* song, LevelMeter* meter, const PositionRecord& record, const short* pcm,
                         int frames) {
    if (record.order != meter->order) {
        if (meter->order >= 0) PrintOrderLevel(song, meter);
        meter->order = record.order;
        meter->startMs = record.timeMs;
        meter->leftLeft = meter->rightRight = meter->leftRight = meter->weighted = 0;
        meter->frames = 0;
    }
    double squares = 0, weighted = 0;
    for (int i = 0; i < frames; i++) {
        double left = pcm[2 * i], right = pcm[2 * i + 1];
        meter->leftLeft += left * left;
        meter->rightRight += right * right;
        meter->leftRight += left * right;
        squares += left * left + right * right;
        double kLeft = Filter(&meter->highPass[0], Filter(&meter->shelf[0], left));
        double kRight = Filter(&meter->highPass[1], Filter(&meter->shelf[1], right));
        weighted += kLeft * kLeft + kRight * kRight;
    }
    meter->frames += frames;
    meter->weighted += weighted;
    meter->wholeWeighted += weighted;
    meter->wholeFrames += frames;
    meter->tail[meter->tailNext] = squares;
    meter->tailNext = (meter->tailNext + 1) % meter->tailBlocks;
    if (meter->tailFilled < meter->tailBlocks) meter->tailFilled++;
}

static void FinishLevels(const Song* song, const LevelMeter* meter) {
    if (meter->order >= 0) PrintOrderLevel(song, meter);
    double tail = 0;
    for (int i = 0; i < meter->tailFilled; i++) tail += meter->tail[i];
    printf("last 1.5 s level %.1f dB\n",
           Decibels(tail, 2.0 * (double)meter->tailFilled * BlockFramesForRate(outputRate)));
    printf("whole loudness %.2f LUFS\n", Lufs(meter->wholeWeighted, (double)meter->wholeFrames));
}

// Where a song ends as trackers and players see it: the first row tick that would play an (order, row)
// already played, whether by a jump back or by the restart after the last order. A pattern loop (E6x)
// going back is part of the song, not its end. The tick handler is wrapped to look before each row.
struct SongEnd {
    uint8_t played[256][1024 / 8]; // a bit per (order, row)
    int passesWanted;              // 0: never ends
    int passes;                    // complete passes so far
    int64_t tickStartFrame;        // where the tick being run starts
    int lastTickFrames;
    int64_t endFrame; // -1 until the end is reached
};
static SongEnd songEnd;

// 1 when a channel's pattern loop sends the song back within its order.
static int PatternLoopJump(const Song* song, int32_t order) {
    if (order != song->order) return 0;
    for (int c = 0; c < song->channelCount && c < ChannelCount; c++)
        if (channels[c].patternLoopCount != 0) return 1;
    return 0;
}

static int TickUntilEnd(Song* song) {
    SongEnd* end = &songEnd;
    end->tickStartFrame += end->lastTickFrames;
    if (end->endFrame < 0 && end->passesWanted > 0 && song->tick == 0 && song->delayRepeat == 0) {
        int32_t order, row;
        NextRowPosition(song, &order, &row);
        uint8_t* byte = &end->played[order][row >> 3];
        uint8_t bit = (uint8_t)(1 << (row & 7));
        if ((*byte & bit) && !PatternLoopJump(song, order)) {
            end->passes++;
            if (end->passes >= end->passesWanted)
                end->endFrame = end->tickStartFrame;
            else
                memset(end->played, 0, sizeof end->played);
        }
        end->played[order][row >> 3] |= bit;
    }
    int ticks = SongTick(song);
    end->lastTickFrames = song->samplesPerTick > 0 ? song->samplesPerTick : 1; // as the block mixing counts
    return ticks;
}

// Makes the song report its end after passes passes (0: never).
static void WatchSongEnd(Song* song, int passes) {
    memset(&songEnd, 0, sizeof songEnd);
    songEnd.passesWanted = passes;
    songEnd.endFrame = -1;
    song->tickHandler = TickUntilEnd;
}

// Renders wantFrames (all of them, or for -1 until the embedded song's clock passes its end), printing
// the clock when asked, measuring into levels and appending the audio to wav unless they are null; 0 when
// writing failed or an interrupt came (once PlatformCatchInterrupts has run).
static int RenderSong(Song* song, int64_t wantFrames, int clock, LevelMeter* levels, WavStream* wav) {
    int blockFrames = BlockFramesForRate(outputRate);
    static short pcm[BlocksPerWrite * 1024 * 2]; // a block is 884 frames at 44,100 Hz
    int64_t rendered = 0;
    int lastOrder = -1;
    PositionRecord lastRecord = {};
    int finished = 0;
    while (!finished) {
        int64_t batch = 0;
        for (int b = 0; b < BlocksPerWrite && !finished; b++) {
            if (wantFrames >= 0 && rendered + batch >= wantFrames) {
                finished = 1;
                break;
            }
            PositionRecord record = RenderBlock(song, pcm + batch * 2);
            int64_t take = blockFrames;
            if (wantFrames >= 0 && rendered + batch + take > wantFrames) take = wantFrames - rendered - batch;
            // The song's end cuts the block where the repeated row would start; the block's record then
            // already tells of that row, so the part before it counts for the position before.
            if (songEnd.passesWanted && songEnd.endFrame >= 0 &&
                rendered + batch + take >= songEnd.endFrame) {
                take = songEnd.endFrame - rendered - batch;
                record = lastRecord;
                finished = 1;
            }
            lastRecord = record;
            if (levels && take > 0) MeasureBlock(song, levels, record, pcm + batch * 2, (int)take);
            batch += take;
            if (clock && take > 0 && record.order != lastOrder) {
                printf("order %d row %d ms %u audio %lld\n", record.order, record.row, record.timeMs,
                       (long long)((rendered + batch - take) * 1000 / outputRate));
                lastOrder = record.order;
            }
            if (wantFrames < 0 && record.timeMs > musicEndMs) finished = 1;
        }
        if (wav && !WavAppend(wav, pcm, (unsigned)batch)) return 0;
        rendered += batch;
        if (PlatformInterrupted()) return 0;
    }
    return 1;
}

// The audio goes to path.part, block by block, and gets its name only when complete; anything that
// fails, an interrupt included, removes the partial file. Returns the exit status.
static int RenderToWav(Song* song, const char* path, int64_t wantFrames, int clock, LevelMeter* levels) {
    if (!CanReplace(path)) {
        fprintf(stderr, "xmrender: %s: cannot write the audio: not a regular file\n", path);
        return 1;
    }
    // A file grown past the size limit is a write error to report, not a reason to be killed (Windows
    // has no such signal).
#ifdef SIGXFSZ
    signal(SIGXFSZ, SIG_IGN);
#endif
    PlatformCatchInterrupts();
    WavStream wav;
    int ok = WavBegin(&wav, PartialName(path).c_str(), outputRate) &&
             RenderSong(song, wantFrames, clock, levels, &wav);
    if (wav.file && !WavEnd(&wav)) ok = 0;
    if (ok && !FinishOutput(path, 1)) {
        wav.error = errno;
        ok = 0;
    }
    if (!ok && PlatformInterrupted())
        fprintf(stderr, "xmrender: interrupted\n");
    else if (!ok)
        fprintf(stderr, "xmrender: %s: cannot write the audio: %s\n", path, strerror(wav.error));
    if (!ok) FinishOutput(path, 0);
    return ok ? 0 : PlatformInterrupted() ? 130 : 1;
}

// What the command line asks for.
struct Arguments {
    const char* wavPath = nullptr;
    const char* dumpPath = nullptr;
    const char* modulePath = nullptr; // null for the embedded song
    double seconds = -1.0;            // -1: the default length
    long loops = -1;                  // -1: the default passes
    uint32_t solo = 0;                // bit c: channel c is heard; 0: all are
    int clock = 0, levels = 0;
};

// Reads the command line; -1 when the run goes on, else the exit status (0 after --help).
// A whole number from 0 to most written in full; 0 for anything else.
static int ReadWhole(const char* text, long most, long* number) {
    char* end = nullptr;
    errno = 0;
    *number = strtol(text, &end, 10);
    return !errno && end != text && !*end && *number >= 0 && *number <= most;
}

static int ReadArguments(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (!strcmp(arg, "--clock")) {
            args->clock = 1;
        } else if (!strcmp(arg, "--levels")) {
            args->levels = 1;
        } else if (!strcmp(arg, "--wav") || !strcmp(arg, "--dump-module") || !strcmp(arg, "--seconds") ||
                   !strcmp(arg, "--loops") || !strcmp(arg, "--solo")) {
            if (i + 1 >= argc) {
                fprintf(stderr, "xmrender: %s needs a value\n", arg);
                PrintUsage(stderr);
                return 2;
            }
            const char* value = argv[++i];
            if (!strcmp(arg, "--wav"))
                args->wavPath = value;
            else if (!strcmp(arg, "--dump-module"))
                args->dumpPath = value;
            else if (!strcmp(arg, "--solo")) {
                long channel;
                if (!ReadWhole(value, ChannelCount - 1, &channel)) {
                    fprintf(stderr, "xmrender: --solo wants a channel number from 0 to %d, not '%s'\n",
                            ChannelCount - 1, value);
                    return 2;
                }
                args->solo |= 1u << channel;
            } else if (!strcmp(arg, "--loops")) {
                if (!ReadWhole(value, maxLoops, &args->loops)) {
                    fprintf(stderr, "xmrender: --loops wants a whole number from 0 to %d, not '%s'\n",
                            maxLoops, value);
                    return 2;
                }
            } else {
                char* end = nullptr;
                errno = 0;
                args->seconds = strtod(value, &end);
                if (errno || end == value || *end || !(args->seconds >= 0.0) || args->seconds > maxSeconds) {
                    fprintf(stderr,
                            "xmrender: --seconds wants a number of seconds from 0 to %.0f, not '%s'\n",
                            maxSeconds, value);
                    return 2;
                }
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr, "xmrender: unknown option '%s'\n", arg);
            PrintUsage(stderr);
            return 2;
        } else if (args->modulePath) {
            fprintf(stderr, "xmrender: only one module can be played (got '%s' and '%s')\n", args->modulePath,
                    arg);
            return 2;
        } else {
            args->modulePath = arg;
        }
    }
    return -1;
}

// The module's bytes: the file's (into *fileBytes, from malloc) or the embedded song's; 0 (with the
// message shown) when there are none.
static int ReadModule(const char* modulePath, unsigned char** fileBytes, const unsigned char** moduleBytes,
                      size_t* moduleSize) {
    *fileBytes = nullptr;
    if (modulePath) {
        if (!ReadFile(modulePath, fileBytes, moduleSize)) {
            fprintf(stderr, "xmrender: %s: cannot read the file: %s\n", modulePath, strerror(errno));
            return 0;
        }
        if (*moduleSize > 0x7fffffff) {
            fprintf(stderr, "xmrender: %s: file is too large to be a module\n", modulePath);
            free(*fileBytes);
            *fileBytes = nullptr;
            return 0;
        }
        *moduleBytes = *fileBytes;
        return 1;
    }
    if (embeddedSongSize == 0) {
        fprintf(stderr, "xmrender: this build has no embedded song; give a module file\n");
        return 0;
    }
    *moduleBytes = embeddedSong;
    *moduleSize = embeddedSongSize;
    return 1;
}

// Loads the module and renders what the arguments ask for; the exit status.
static int Run(const Arguments& args, const char* moduleName, const unsigned char* moduleBytes,
               size_t moduleSize) {
    if (args.dumpPath && !CanReplace(args.dumpPath)) {
        fprintf(stderr, "xmrender: %s: cannot write the module: not a regular file\n", args.dumpPath);
        return 1;
    }
    if (args.dumpPath && !WriteOutput(args.dumpPath, moduleBytes, moduleSize)) {
        fprintf(stderr, "xmrender: %s: cannot write the module: %s\n", args.dumpPath, strerror(errno));
        return 1;
    }
    SetMemoryFileBytes(moduleBytes, (int32_t)moduleSize);
    UseMemoryFileSource();
    Song* song = LoadSong(moduleName);
    if (!song) {
        fprintf(stderr, "xmrender: %s: %s\n", moduleName, songLoadError ? songLoadError : "cannot be loaded");
        return 1;
    }
    if (songLoadNotice) fprintf(stderr, "xmrender: %s: %s\n", moduleName, songLoadNotice);
    if ((uint64_t)args.solo >> song->channelCount) {
        fprintf(stderr, "xmrender: %s: --solo: the module has channels 0 to %d only\n", moduleName,
                song->channelCount - 1);
        FreeSong(song);
        SetMemoryFileBytes(nullptr, 0);
        return 2;
    }

    int status = 0;
    // Without --wav, --clock or --levels there is nothing to render: loading the module was the whole check.
    if (args.wavPath || args.clock || args.levels) {
        StartOfflineRender(song, outputRate);
        mutedChannels = args.solo ? ~args.solo : 0;
        // The embedded song runs, as in the program, until its clock passes the end; a file once through.
        int64_t wantFrames = -1;
        if (args.seconds >= 0.0)
            wantFrames = (int64_t)llround(args.seconds * outputRate);
        else if (args.modulePath || args.loops >= 0)
            wantFrames = (int64_t)llround((args.modulePath ? fileSeconds : maxSeconds) * outputRate);
        long passes = args.loops >= 0 ? args.loops : args.modulePath ? 1 : 0;
        if (passes) WatchSongEnd(song, (int)passes);
        static LevelMeter meter;
        if (args.levels) StartLevels(&meter, song);
        LevelMeter* levels = args.levels ? &meter : nullptr;
        if (args.wavPath)
            status = RenderToWav(song, args.wavPath, wantFrames, args.clock, levels);
        else
            RenderSong(song, wantFrames, args.clock, levels, nullptr);
        if (levels) FinishLevels(song, &meter);
    }
    FreeSong(song);
    SetMemoryFileBytes(nullptr, 0);
    return status;
}

int main(int argc, char** argv) {
    Arguments args;
    int status = ReadArguments(argc, argv, &args);
    if (status >= 0) return status;
    unsigned char* fileBytes;
    const unsigned char* moduleBytes;
    size_t moduleSize;
    if (!ReadModule(args.modulePath, &fileBytes, &moduleBytes, &moduleSize)) return 1;
    const char* moduleName = args.modulePath ? args.modulePath : "embedded song";
    status = Run(args, moduleName, moduleBytes, moduleSize);
    free(fileBytes);
    return status;
}
