/*
 * Turns argv into an AppOptions record, and prints the usage text or the schedule list.
 * ParseOptions first fills the defaults, then walks the arguments once. --help, -h and
 * --list-scenes return at once, and the two screen flags set screenMode. Every other argument must
 * be one of the nine valued names and takes the next argument, which ParseSeconds, ParseCount or
 * ParseSize checks. After the loop, cross-checks refuse capture settings without an output, an
 * empty range, an odd export size and --start during a capture. Each failure goes through Bad,
 * which prints one line and returns OptionsBad.
 */
#include "app/options.h"

#include "scenes/scenes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

void PrintUsage(FILE* out) {
    std::fputs("usage: tolvarin [--windowed | --fullscreen] [--start S]\n"
               "       tolvarin [--frames DIR] [--export FILE.mp4] [--wav FILE.wav]\n"
               "                [--from S] [--to S] [--fps N] [--size WxH]\n"
               "       tolvarin --dump-textures DIR | --list-scenes\n"
               "  --windowed            run in a 1024x768 window without asking\n"
               "  --fullscreen          run full screen at 1024x768 without asking\n"
               "  --start S             start the live run S seconds into the audio\n"
               "  --frames DIR          render offline: one PNG per frame, DIR/frame_000000.png ...\n"
               "  --export FILE.mp4     render offline to H.264 video with AAC audio (needs ffmpeg)\n"
               "  --wav FILE.wav        render offline: the audio of the same range\n"
               "  --from S, --to S      the range in seconds of audio (default: the whole piece)\n"
               "  --fps N               frames per second of the capture (default 60)\n"
               "  --size WxH            picture size of the capture (default 1024x768)\n"
               "  --dump-textures DIR   write the texture set and the height map as PNG files, then quit\n"
               "  --list-scenes         print the schedule, a row a line: NAME FIRST-ORDER LAST-ORDER|end\n"
               "                        section|- (whether the row starts a section of its own)\n"
               "  --help                show this text\n",
               out);
}

void PrintSceneList(FILE* out) {
    for (int i = 0; i < ScheduleRowCount(); i++) {
        const ScheduleRow& row = ScheduleRowAt(i);
        // A lastOrder of INT_MAX marks the row that runs to the end, and it prints as "end".
        std::string last = row.lastOrder == INT_MAX ? "end" : std::to_string(row.lastOrder);
        std::fprintf(out, "%s %d %s %s\n", ScheduleRowName(row).c_str(), row.firstOrder, last.c_str(),
                     row.startsSection ? "section" : "-");
    }
}

// Adds ": value" only when a value is given, so the cross-checks pass nullptr and print the
// message alone. It returns OptionsBad so that callers can write return Bad(...).
static int Bad(const char* what, const char* value) {
    std::fprintf(stderr, "tolvarin: %s%s%s\n", what, value != nullptr ? ": " : "",
                 value != nullptr ? value : "");
    return OptionsBad;
}

// Seconds of audio: a finite, non-negative number with nothing after it.
static int ParseSeconds(const char* text, double* seconds) {
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    // end == text refuses an empty or non-numeric string, and *end refuses trailing text such as
    // "5s". errno catches overflow, isfinite refuses "inf" and "nan", and anything above 100000 is
    // refused too. For example, "12.5" stores 12.5 and returns 1.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0.0 || value > 100000.0)
        return 0;
    *seconds = value;
    return 1;
}

// Returns 0 on failure, 1 when the whole text is the number, and otherwise one past the offset
// where parsing stopped. For example, "640x480" parses 640, stops at the 'x' at offset 3 and
// returns 4. The range is checked on the long before the cast to int.
static int ParseCount(const char* text, int low, int high, int* count) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || value < low || value > high) return 0;
    *count = (int)value;
    return *end == '\0' ? 1 : (int)(end - text) + 1; // position after the number, for WxH
}

static int ParseSize(const char* text, int* width, int* height) {
    int at = ParseCount(text, 16, 8192, width);
    // at is 0 on failure and 1 for a bare number with no separator; both are refused. For
    // "640x480", at is 4 and text[3] is 'x'. The height call must then return exactly 1, so
    // nothing may follow 480.
    if (at <= 1 || (text[at - 1] != 'x' && text[at - 1] != 'X')) return 0;
    return ParseCount(text + at, 16, 8192, height) == 1;
}

// The defaults in field order: screenMode -1 (ask), a toSeconds of -1 meaning no --to was given,
// 60 fps and 1024x768.
int ParseOptions(int argc, char** argv, AppOptions* options) {
    *options = AppOptions{-1, nullptr, 0.0, nullptr, nullptr, nullptr, 0.0, -1.0, 60, 1024, 768};
    // Set by --from, --to, --fps or --size, so that these can be refused after the loop when no
    // capture output was named.
    int captureSettings = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // These return before the rest of argv is read, so later arguments, even bad ones, are
        // never checked.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return OptionsHelp;
        if (std::strcmp(arg, "--list-scenes") == 0) return OptionsListScenes;
        if (std::strcmp(arg, "--windowed") == 0) {
            options->screenMode = 0;
            continue;
        }
        if (std::strcmp(arg, "--fullscreen") == 0) {
            options->screenMode = 1;
            continue;
        }
        static const char* const valued[] = {"--dump-textures", "--start", "--frames", "--export", "--wav",
                                             "--from",          "--to",    "--fps",    "--size"};
        int known = 0;
        for (const char* name : valued) known |= std::strcmp(arg, name) == 0;
        if (!known) return Bad("unknown option", arg);
        // A valued option in the last position has nothing to take.
        if (i + 1 >= argc) return Bad("this option needs a value", arg);
        // The ++i consumes the value, so the loop does not read it as an option. A repeated option
        // overwrites the earlier one.
        const char* value = argv[++i];
        if (std::strcmp(arg, "--dump-textures") == 0) {
            options->dumpTexturesDir = value;
        } else if (std::strcmp(arg, "--start") == 0) {
            if (!ParseSeconds(value, &options->startSeconds)) return Bad("--start takes seconds >= 0", value);
        } else if (std::strcmp(arg, "--frames") == 0) {
            options->framesDir = value;
        } else if (std::strcmp(arg, "--export") == 0) {
            options->exportPath = value;
        } else if (std::strcmp(arg, "--wav") == 0) {
            options->wavPath = value;
        } else if (std::strcmp(arg, "--from") == 0) {
            if (!ParseSeconds(value, &options->fromSeconds)) return Bad("--from takes seconds >= 0", value);
            captureSettings = 1;
        } else if (std::strcmp(arg, "--to") == 0) {
            if (!ParseSeconds(value, &options->toSeconds)) return Bad("--to takes seconds >= 0", value);
            captureSettings = 1;
        } else if (std::strcmp(arg, "--fps") == 0) {
            // Requiring exactly 1 refuses trailing text: "60x" makes ParseCount return 3.
            if (ParseCount(value, 1, 1000, &options->fps) != 1)
                return Bad("--fps takes a whole number from 1 to 1000", value);
            captureSettings = 1;
        } else if (std::strcmp(arg, "--size") == 0) {
            if (!ParseSize(value, &options->width, &options->height))
                return Bad("--size takes WxH, each from 16 to 8192", value);
            captureSettings = 1;
        }
    }
    int capturing =
        options->framesDir != nullptr || options->exportPath != nullptr || options->wavPath != nullptr;
    if (captureSettings && !capturing)
        return Bad("--from, --to, --fps and --size need --frames, --export or --wav", nullptr);
    // toSeconds stays negative without --to, so only an explicit end is compared. For example,
    // --from 10 --to 10 is an empty range and is refused.
    if (capturing && options->toSeconds >= 0.0 && options->toSeconds <= options->fromSeconds)
        return Bad("the range is empty: --to must come after --from", nullptr);
    // 4:2:0 video has one colour sample for each 2x2 block of pixels.
    if (options->exportPath != nullptr && (options->width % 2 != 0 || options->height % 2 != 0))
        return Bad("--export needs an even width and height", nullptr);
    // Checked after the loop, so the order of --start and the capture options on the command line
    // does not matter.
    if (capturing && options->startSeconds > 0.0)
        return Bad("--start is for the live run; a capture takes --from", nullptr);
    return OptionsRun;
}
