#include "app/capture.h"
#include "tests/app/run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(Capture, FramePositionsFollowTheAudioClock) {
    struct Case {
        long long from;
        int fps;
        long long k, position;
    } cases[] = {
        {0, 60, 0, 0},           {0, 60, 1, 735},        {0, 60, 60, 44100},
        {0, 24, 1, 1837},        {0, 24, 2, 3675},       {0, 30, 3, 4410},
        {110250, 60, 2, 111720}, {44100, 7, 7, 88200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureFramePosition(c.from, c.fps, c.k), c.position) << c.fps << " fps, frame " << c.k;
    EXPECT_EQ(CaptureTicks(44100), 1000u);
    EXPECT_EQ(CaptureTicks(735), 16u);
}

std::string Scratch(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("tolvarin-capture-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Capture, BadValuesAreRefused) {
    const char* bad[] = {
        "--frames x --fps 0",          "--frames x --size 10x",      "--frames x --size 640x480x",
        "--frames x --from 5 --to 3",  "--frames x --from -1",       "--wav x.wav --to abc",
        "--fps 30",                    "--frames /proc/nowhere/here", "--wav /nonexistent-dir/x.wav",
        "--start 5 --wav x.wav",       "--wav /dev/null",
    };
    for (const char* arguments : bad) EXPECT_EQ(RunTolvarin(arguments), 2) << arguments;
    // Outputs are renamed into place, which must never replace a device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(Capture, ExportWithoutFfmpegSaysSoAndLeavesNothing) {
    std::string out = Scratch("none.mp4");
    EXPECT_EQ(RunTolvarin("--export " + out + " --to 0.1", "PATH=/nonexistent"), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".part"));
}

TEST(Capture, SameRangeGivesTheSameFramesAndAudio) {
    std::string first = Scratch("first"), second = Scratch("second");
    // Order 16, where the bubble scene records its own section start: the clock must be replayed.
    const std::string range = " --from 96 --to 96.25 --fps 12 --size 128x96";
    ASSERT_EQ(RunTolvarin("--frames " + first + " --wav " + first + ".wav" + range), 0);
    ASSERT_EQ(RunTolvarin("--frames " + second + " --wav " + second + ".wav" + range), 0);
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(first)) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(Slurp(entry.path().string()), Slurp(second + "/" + name)) << name;
        frames++;
    }
    EXPECT_EQ(frames, 3);
    std::string audio = Slurp(first + ".wav");
    EXPECT_EQ(audio, Slurp(second + ".wav"));
    // 0.25 s at 44,100 Hz, 4 bytes a frame, behind the 44-byte header.
    EXPECT_EQ(audio.size(), 44u + 11025u * 4u);
    fs::remove_all(fs::path(first).parent_path());
}

TEST(Capture, InterruptedExportLeavesNoFile) {
    if (system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    std::string out = Scratch("cut.mp4");
    pid_t child = fork();
    if (child == 0) {
        execl(TLV_BUILD_DIR "/tolvarin", "tolvarin", "--export", out.c_str(), "--size", "64x48", "--fps", "5",
              (char*)nullptr);
        _exit(127);
    }
    sleep(3);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".part"));
    EXPECT_FALSE(fs::exists(out + ".part.wav"));
}

} // namespace
