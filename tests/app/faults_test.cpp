// Fault paths: the program run with something missing or broken on the machine, and a person pressing
// keys at awkward moments. Each run must end cleanly, say what went wrong once, and leave nothing behind.
#include "app/capture.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "app/window.h"
#include "music/music.h"
#include "scenes/scenes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code;           // exit code, -1 when the program died from a signal
    std::string errors; // what it wrote to stderr, progress lines included
};

// Runs the built program through the shell, so an environment prefix and ulimit can arrange the fault.
Outcome RunWithFault(const std::string& arguments, const std::string& setup = "") {
    std::string errorsPath =
        fs::temp_directory_path() / ("tolvarin-faults-" + std::to_string(getpid()) + ".err");
    std::string command =
        "sh -c '" + setup + " exec " TLV_BUILD_DIR "/tolvarin " + arguments + "' >/dev/null 2>" + errorsPath;
    int status = std::system(command.c_str());
    std::ifstream in(errorsPath);
    Outcome outcome = {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    fs::remove(errorsPath);
    return outcome;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FrameFile(const std::string& dir, long long k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", k);
    return dir + name;
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

// A scratch directory per test process, removed by the fixture.
class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvarin-faults-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(Faults, NoDisplayIsOneClearLineAndExitOne) {
    // Nothing chosen: SDL's own fallback to a driver that shows nothing must not run the piece unseen.
    // A display driver named but not reachable says the same.
    const char* setups[] = {"unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER;",
                            "unset DISPLAY WAYLAND_DISPLAY; SDL_VIDEODRIVER=x11"};
    for (const char* setup : setups) {
        Outcome outcome = RunWithFault("--windowed", setup);
        EXPECT_EQ(outcome.code, 1) << setup;
        EXPECT_EQ(outcome.errors.rfind("tolvarin: no display available", 0), 0u) << outcome.errors;
        EXPECT_EQ(CountOf(outcome.errors, "\n"), 1) << outcome.errors;
    }
}

TEST_F(Faults, MissingFontFaceFallsBackWithOneWarning) {
    // A font configuration with only the DejaVu faces: the title asks for Arial on every frame.
    std::ofstream(Path("fonts.conf")) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                         "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>"
                                      << Path("cache") << "</cachedir>\n</fontconfig>\n";
    Outcome outcome = RunWithFault("--frames " + Path("frames") + " --from 1 --to 3 --fps 2 --size 160x120",
                                   "FONTCONFIG_FILE=" + Path("fonts.conf"));
    EXPECT_EQ(outcome.code, 0) << outcome.errors;
    EXPECT_EQ(CountOf(outcome.errors, "no font face \"Arial\""), 1) << outcome.errors;
    EXPECT_EQ(CountOf(outcome.errors, "not drawn"), 0) << outcome.errors;
    EXPECT_TRUE(fs::exists(Path("frames/frame_000003.png")));
}

TEST_F(Faults, UnwritableOutputsFailCleanlyAndLeaveNothing) {
    std::ofstream(Path("file")) << "a regular file where a directory is needed";
    // As root no permission bit stops a write; a file as a parent directory and a file-size limit do.
    // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG, as on a full disk.
    const std::string limit = "ulimit -f 64; trap \"\" XFSZ;";
    struct Case {
        std::string arguments, setup, left; // left: an output that must not exist afterwards
    } cases[] = {
        {"--dump-textures " + Path("file/textures"), "", Path("file/textures")},
        {"--frames " + Path("file/frames") + " --to 1 --fps 2", "", Path("file/frames")},
        {"--export " + Path("file/piece.mp4") + " --to 1", "", Path("file/piece.mp4")},
        {"--wav " + Path("big.wav") + " --to 2", limit, Path("big.wav")},
        {"--frames " + Path("big") + " --to 1 --fps 2", limit, Path("big/frame_000000.png")},
    };
    for (const Case& c : cases) {
        Outcome outcome = RunWithFault(c.arguments, c.setup);
        // A failure exit, not a crash (-1) and not success.
        EXPECT_GT(outcome.code, 0) << c.arguments << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find("cannot "), std::string::npos) << c.arguments << outcome.errors;
        EXPECT_FALSE(fs::exists(c.left)) << c.left;
        EXPECT_FALSE(fs::exists(c.left + ".part")) << c.left;
    }
}

// Frames are compressed on several threads but written in order: when one cannot be written, the
// frames before it are there, whole, and none after it, though later ones may be smaller and fit.
TEST_F(Faults, FrameWriteFailingMidRunKeepsTheFramesBeforeIt) {
    const std::string range = " --to 8 --fps 2 --size 160x120";
    ASSERT_EQ(RunWithFault("--frames " + Path("free") + range).code, 0);
    std::vector<std::uintmax_t> sizes;
    for (int k = 0; fs::exists(FrameFile(Path("free"), k)); k++)
        sizes.push_back(fs::file_size(FrameFile(Path("free"), k)));
    // The smallest file-size limit (in the shell's 512-byte blocks) that the first frame fits under.
    std::uintmax_t limit = (sizes[0] + 511) / 512 * 512;
    size_t fitting = 0;
    while (fitting < sizes.size() && sizes[fitting] <= limit) fitting++;
    ASSERT_LT(fitting, sizes.size()) << "every frame of the range fits under the first frame's limit";
    Outcome outcome = RunWithFault("--frames " + Path("cut") + range,
                                   "ulimit -f " + std::to_string(limit / 512) + "; trap \"\" XFSZ;");
    EXPECT_EQ(outcome.code, 2) << outcome.errors;
    EXPECT_EQ(outcome.errors, "tolvarin: cannot write " + FrameFile(Path("cut"), (long long)fitting) +
                                  ".part: File too large\n");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Path("cut"))) {
        (void)entry;
        files++;
    }
    EXPECT_EQ(files, fitting);
    for (size_t k = 0; k < fitting; k++)
        EXPECT_EQ(Slurp(FrameFile(Path("cut"), (long long)k)), Slurp(FrameFile(Path("free"), (long long)k)))
            << k;
}

TEST_F(Faults, NoOffscreenContextLeavesNoAudio) {
    // The audio is written before the context is opened; a capture that cannot draw keeps none of it.
    Outcome outcome = RunWithFault("--frames " + Path("frames") + " --wav " + Path("piece.wav") +
                                       " --to 1 --fps 2 --size 64x48",
                                   "SDL_VIDEODRIVER=unknown");
    EXPECT_EQ(outcome.code, 1) << outcome.errors;
    EXPECT_EQ(outcome.errors.rfind("tolvarin: cannot open an offscreen OpenGL context", 0), 0u)
        << outcome.errors;
    EXPECT_FALSE(fs::exists(Path("piece.wav")));
    EXPECT_FALSE(fs::exists(Path("piece.wav.part")));
}

TEST_F(Faults, FfmpegThatDiesLeavesNoVideo) {
    // An ffmpeg on the path that exits at once, or after part of the first frames (each 76,800 bytes,
    // so the writes fail once the pipe is full): the frames written to it go nowhere.
    const char* scripts[] = {"exit 1", "head -c 100000 >/dev/null; exit 1"};
    fs::create_directories(Path("bin"));
    for (const char* script : scripts) {
        std::ofstream(Path("bin/ffmpeg")) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(Path("bin/ffmpeg"), fs::perms::owner_all);
        Outcome outcome = RunWithFault("--export " + Path("piece.mp4") + " --to 1 --fps 4 --size 160x120",
                                       "PATH=" + Path("bin") + ":/usr/bin:/bin");
        EXPECT_EQ(outcome.code, 1) << script << "\n" << outcome.errors;
        EXPECT_EQ(CountOf(outcome.errors, "ffmpeg"), 1) << script << "\n" << outcome.errors;
        EXPECT_FALSE(fs::exists(Path("piece.mp4"))) << script;
        EXPECT_FALSE(fs::exists(Path("piece.mp4.part"))) << script;
        EXPECT_FALSE(fs::exists(Path("piece.mp4.part.wav"))) << script;
    }
}

// The live run driven in this process, headless. Every paint reads the tick count, so a tick source
// sees each frame, watches the music and pushes the events a person would cause.
struct Watch {
    int calls = 0;
    double firstTime = 0, lastTime = 0, maxTime = 0;
    int timeWentBack = 0;
    std::string device;
    // The toggle script: presses left, and the music time at the last press.
    int togglesLeft = 0, lastToggleCall = 0;
    double timeAtLastToggle = -1;
    int quitPushed = 0;
    int escapeAtCall = -1, closeAtCall = -1;
    int callsAfterLoading = 0;
    // What the first frame drawn left, seen at the next paint; the run is closed there when asked.
    int closeAfterFirstFrame = 0;
    float brightnessAfterFirstFrame = -1;
    int sectionAfterFirstFrame = -1;
};
Watch watch;

void PushEvent(Uint32 type, SDL_Keycode key = 0, Uint16 mod = 0) {
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

unsigned WatchingTicks() {
    int call = ++watch.calls;
    if (firstFrameDone && ++watch.callsAfterLoading == 1) {
        watch.brightnessAfterFirstFrame = brightness;
        watch.sectionAfterFirstFrame = sectionOrder;
        if (watch.closeAfterFirstFrame) PushEvent(SDL_QUIT);
    }
    double time = MusicTime();
    if (time < watch.lastTime) watch.timeWentBack++;
    if (time > 0 && watch.firstTime == 0) watch.firstTime = time;
    if (time > 0) watch.lastTime = time;
    if (time > watch.maxTime) watch.maxTime = time;
    watch.device = MusicDeviceName();
    if (call == watch.escapeAtCall) PushEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    if (call == watch.closeAtCall) PushEvent(SDL_QUIT);
    if (watch.togglesLeft > 0 && time > 0 && call >= watch.lastToggleCall + 3) {
        PushEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
        watch.togglesLeft--;
        watch.lastToggleCall = call;
        watch.timeAtLastToggle = time;
    }
    // After the last press, close once the music has gone on by a few blocks (or after many frames).
    if (watch.timeAtLastToggle >= 0 && watch.togglesLeft == 0 && !watch.quitPushed &&
        (time > watch.timeAtLastToggle + 100 || call > watch.lastToggleCall + 5000)) {
        PushEvent(SDL_QUIT);
        watch.quitPushed = 1;
    }
    return (unsigned)call * 16;
}

int RunLive(const Watch& script, double startSeconds) {
    watch = script;
    firstFrameDone = 0;
    rebuildTextures = 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    EXPECT_TRUE(PlatformInit());
    if (startSeconds > 0) PrepareLiveStart(startSeconds);
    PlatformSetTickSource(WatchingTicks);
    AppOptions options = {0, nullptr, startSeconds, nullptr, nullptr, nullptr, 0.0, -1.0, 60, 1024, 768};
    int code = AppMain(&options);
    MusicStop();
    PlatformSetTickSource(nullptr);
    PlatformShutdown();
    MusicStartAt(0);
    return code;
}

TEST(LiveFaults, WithOrWithoutASoundDeviceThePieceEndsByItself) {
    // Started near the end: about 11 s of audio remain before the song clock passes 267,000 ms, room for
    // a first frame that takes seconds on a loaded machine.
    struct Case {
        const char* audioDriver;
        const char* device;
    } cases[] = {{"dummy", "sdl"}, {"nonexistent", "clock"}};
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    std::string restore = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
        EXPECT_EQ(RunLive(Watch{}, 270.0), 0) << c.audioDriver;
        EXPECT_EQ(watch.device, c.device) << c.audioDriver;
        // Nothing was pushed, so the run ended by the end test, after the song clock had run on from
        // where it started (270 s of audio is just over 255,000 ms of song time). The clock's last reading
        // here is a frame older than the end test's, and a frame can take over a second on a loaded machine,
        // so how near the end that reading was is not a property of the program.
        EXPECT_GT(watch.firstTime, 255000.0) << c.audioDriver;
        EXPECT_GT(watch.maxTime, watch.firstTime) << c.audioDriver;
        EXPECT_EQ(watch.timeWentBack, 0) << c.audioDriver;
        EXPECT_EQ(keepRunning, 0);
    }
    if (saved != nullptr)
        setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// A live run started in bubble variant 2, which writes no brightness, shows the brightness variant 1
// wrote on its last frame, as a run from the beginning would (not the loading screen's 1.0).
TEST(LiveFaults, StartLaterIsInTheStateOfThePiece) {
    struct Frames {
        long long count = 0;
        double orderSeventeenStart = -1, lastTime = 0;
    } frames;
    const long long start = 5009760; // 113.6 s: the first frame of order 18 at 60 frames a second
    MusicWalkPositions(
        735, start,
        [](int order, double time, void* data) {
            Frames* f = static_cast<Frames*>(data);
            if (order == 17 && f->orderSeventeenStart < 0) f->orderSeventeenStart = time;
            f->lastTime = time;
        },
        &frames);
    ASSERT_GT(frames.orderSeventeenStart, 0);
    float expected = 1 - (float)(frames.lastTime - frames.orderSeventeenStart) / 13000;

    Watch script;
    script.closeAfterFirstFrame = 1;
    EXPECT_EQ(RunLive(script, start / 44100.0), 0);
    EXPECT_EQ(watch.sectionAfterFirstFrame, 17);
    EXPECT_FLOAT_EQ(watch.brightnessAfterFirstFrame, expected);
    EXPECT_NEAR(expected, 0.47, 0.01); // order 17 lasts about 6.9 s
}

TEST(LiveFaults, RepeatedToggleKeepsTheMusicGoing) {
    Watch script;
    script.togglesLeft = 4;
    EXPECT_EQ(RunLive(script, 0.0), 0);
    EXPECT_EQ(watch.togglesLeft, 0);
    EXPECT_EQ(wantFullScreen, 0);                            // an even number of presses: windowed again
    EXPECT_EQ(watch.timeWentBack, 0);                        // never restarted
    EXPECT_GT(watch.lastTime, watch.timeAtLastToggle + 100); // and still rising after the last press
}

TEST(LiveFaults, EscapeOrCloseDuringLoadingEndsRightAfterIt) {
    // The first tick read is the window's creation, the second the first paint's: pushed there, the
    // event waits while that paint builds the textures behind the loading bar.
    struct Case {
        const char* name;
        int escapeAt, closeAt;
    } cases[] = {{"escape", 2, -1}, {"close", -1, 2}};
    for (const Case& c : cases) {
        Watch script;
        script.escapeAtCall = c.escapeAt;
        script.closeAtCall = c.closeAt;
        EXPECT_EQ(RunLive(script, 0.0), 0) << c.name;
        EXPECT_EQ(firstFrameDone, 1) << c.name;          // the loading finished
        EXPECT_EQ(watch.callsAfterLoading, 0) << c.name; // and no frame was painted after it
        EXPECT_EQ(keepRunning, 0) << c.name;
    }
}

} // namespace
