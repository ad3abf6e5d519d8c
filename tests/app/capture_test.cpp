#include "app/capture.h"
#include "tests/app/run_program.h"
#include "tests/support/png_read.h"
#include "tests/support/sanitized.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Capture, FramePositionsFollowTheAudioClock) {
    struct Case {
        long long from;
        int fps;
        long long k, position;
    } cases[] = {
        {0, 60, 0, 0},    {0, 60, 1, 735},  {0, 60, 60, 44100},      {0, 24, 1, 1837},
        {0, 24, 2, 3675}, {0, 30, 3, 4410}, {110250, 60, 2, 111720}, {44100, 7, 7, 88200},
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
        "--frames x --fps 0",
        "--frames x --size 10x",
        "--frames x --size 640x480x",
        "--frames x --from 5 --to 3",
        "--frames x --from -1",
        "--wav x.wav --to abc",
        "--fps 30",
        "--frames /proc/nowhere/here",
        "--wav /nonexistent-dir/x.wav",
        "--start 5 --wav x.wav",
        "--wav /dev/null",
        "--export x.mp4 --size 161x120",
        "--export x.mp4 --size 160x121",
    };
    for (const char* arguments : bad) EXPECT_EQ(RunTolvarin(arguments), 2) << arguments;
    // Outputs are renamed into place, which must never replace a device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The encoder's form of a frame: each 2x2 block of one colour against its BT.601 studio-range values,
// in a picture whose rows arrive bottom first, and a block of two colours against their mean.
TEST(Capture, FramesReachTheEncoderAsStudioRangeYuv) {
    struct Colour {
        unsigned char r, g, b;
        int y, u, v;
    } colours[] = {
        {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
        {255, 0, 0, 81, 90, 240},    {0, 255, 0, 145, 54, 34},       {0, 0, 255, 41, 240, 110},
        {255, 255, 0, 210, 16, 146},
    };
    const int count = sizeof colours / sizeof colours[0];
    // One column of blocks, the first colour at the top: the last rows read back.
    const int width = 2, height = 2 * count;
    std::vector<unsigned char> rgba((size_t)width * height * 4);
    for (int y = 0; y < height; y++) {
        const Colour& c = colours[count - 1 - y / 2];
        for (int x = 0; x < width; x++) {
            unsigned char* p = &rgba[((size_t)y * width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    }
    std::vector<unsigned char> video;
    FrameToVideo(width, height, rgba.data(), &video);
    ASSERT_EQ(video.size(), (size_t)width * height * 3 / 2);
    const unsigned char* u = video.data() + width * height;
    const unsigned char* v = u + count;
    for (int k = 0; k < count; k++) {
        const Colour& c = colours[k];
        for (int i = 0; i < 4; i++) EXPECT_EQ(video[(size_t)(2 * k + i / 2) * width + i % 2], c.y) << k;
        EXPECT_EQ(u[k], c.u) << k;
        EXPECT_EQ(v[k], c.v) << k;
    }

    // Red over blue on the left, blue over red on the right: every colour difference is their mean.
    unsigned char mixed[16] = {0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    FrameToVideo(2, 2, mixed, &video);
    EXPECT_EQ(video[0], 81);
    EXPECT_EQ(video[1], 41);
    EXPECT_EQ(video[4], (90 + 240 + 1) / 2);
    EXPECT_EQ(video[5], (240 + 110 + 1) / 2);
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

// The video shows what the frame files show, the right way up: its first frame, decoded, against the
// first PNG of the same capture, and against that PNG upside down.
TEST(Capture, ExportShowsTheFramesUpright) {
    if (system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    std::string frames = Scratch("upright"), video = Scratch("upright.mp4");
    ASSERT_EQ(
        RunTolvarin("--frames " + frames + " --export " + video + " --from 160 --to 160.01 --size 160x120"),
        0);
    int width = 0, height = 0;
    std::vector<unsigned char> drawn = ReadPng(frames + "/frame_000000.png", &width, &height);
    ASSERT_EQ(drawn.size(), 160u * 120u * 3u);
    std::string decoded = Scratch("upright.rgb");
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i " + video +
                           " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + decoded)
                              .c_str()),
              0);
    std::string shown = Slurp(decoded);
    ASSERT_EQ(shown.size(), drawn.size());
    const size_t row = 160 * 3;
    double upright = 0, flipped = 0;
    for (size_t i = 0; i < drawn.size(); i++) {
        size_t mirror = (119 - i / row) * row + i % row;
        upright += std::abs((int)(unsigned char)shown[i] - drawn[i]);
        flipped += std::abs((int)(unsigned char)shown[mirror] - drawn[i]);
    }
    upright /= drawn.size();
    flipped /= drawn.size();
    EXPECT_LT(upright, 4.0) << "mean levels from the frame drawn";
    EXPECT_GT(flipped, 4 * upright) << "mean levels from the frame drawn, upside down";
    fs::remove_all(fs::path(frames).parent_path());
}

// --from or --to for audio frame `frame`: a quarter frame beyond it, so the conversion back truncates to it.
std::string AtFrame(long long frame) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", (frame + 0.25) / 44100.0);
    return text;
}

std::string FramePath(const std::string& dir, long long k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", k);
    return dir + name;
}

// Pictures of one moment reached through two histories are drawn by softpipe, Mesa's plain rasteriser.
// llvmpipe draws a few pixels of such a frame a few levels differently after different histories (up to
// 8 levels, on up to 51 of 3,072 pixels in the wall's last seconds), with one rasteriser thread as with many
// and whatever current colour, texture coordinate and normal a frame starts with; softpipe draws the
// same frame the same way whatever came before. So the two pictures must be the same bytes: a difference
// is in what the program carries from frame to frame.
const std::string historyFreeDriver = "GALLIUM_DRIVER=softpipe";

void ExpectSamePicture(const std::string& a, const std::string& b) {
    ASSERT_TRUE(fs::exists(a)) << a;
    ASSERT_TRUE(fs::exists(b)) << b;
    EXPECT_TRUE(Slurp(a) == Slurp(b)) << a << " " << b;
}

// A moment of the piece: an audio frame on the 60-a-second grid of a live run.
struct Moment {
    const char* name;
    long long gridFrame; // audio frame 735 x gridFrame
    bool sanitized;      // also run under the sanitizers: every moment replays through the same code,
                         // and these reach a section's first frame, a text and the trees' generator
};

// First frames of sections take their state from the section before; the others from their own.
const Moment moments[] = {
    {"TitleFadingDown", 300, false},           // 5.0 s, order 1
    {"TitleFadeInFirstFrame", 436, false},     // order 2: the section starts at this frame, brightness 0
    {"TitleWithText", 1800, true},             // 30.0 s
    {"Space", 2700, false},                    // 45.0 s
    {"Wheel", 3900, false},                    // 65.0 s: animTime, spinAngle, swayValue
    {"TowerVariant1FirstFrame", 4417, true},   // brightness as the wheel left it
    {"BubbleVariant2FirstFrame", 6816, false}, // 113.6 s: brightness as bubble variant 1 left it
    {"BubbleVariant2", 7200, false},           // 120.0 s
    {"TerrainVariant0FirstFrame", 7961, false},
    {"TerrainVariant0Holding", 8550, false}, // 142.5 s: brightness held from the last frame below 1.3
    {"WallVariant1", 9600, false},           // 160.0 s
    {"WalkerFirstFrame", 11165, true},  // the first trees continue the generator of the wall's last frame
    {"Credits", 13500, false},          // 225.0 s
    {"ClosingWithTexts", 15000, false}, // 250.0 s
};

void PrintTo(const Moment& m, std::ostream* out) {
    *out << m.name;
}

class CaptureMoment : public ::testing::TestWithParam<Moment> {};

// A capture that starts at a moment draws what a capture running since two seconds before draws there.
TEST_P(CaptureMoment, StartingThereDrawsWhatRunningThroughDraws) {
    const Moment& m = GetParam();
    if (sanitized && !m.sanitized) GTEST_SKIP() << "three moments run under the sanitizers";
    long long at = 735 * m.gridFrame;
    std::string single = Scratch((std::string(m.name) + ".single").c_str());
    std::string through = Scratch((std::string(m.name) + ".through").c_str());
    const std::string size = " --size 64x48";
    ASSERT_EQ(RunTolvarin("--frames " + single + " --from " + AtFrame(at) + " --to " + AtFrame(at + 1) + size,
                          historyFreeDriver),
              0);
    ASSERT_EQ(RunTolvarin("--frames " + through + " --from " + AtFrame(at - 2 * 44100) + " --to " +
                              AtFrame(at + 1) + size,
                          historyFreeDriver),
              0);
    ExpectSamePicture(FramePath(single, 0), FramePath(through, 120));
    fs::remove_all(single);
    fs::remove_all(through);
}

INSTANTIATE_TEST_SUITE_P(Piece, CaptureMoment, ::testing::ValuesIn(moments),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             return std::string(info.param.name);
                         });

// A capture at one frame a second replays the 59 frames between as a live run draws them: each picture is
// the one a capture at 60 frames a second draws at the same audio moment. The ranges hold a change of
// scene (the wheel to the tower, which keeps the wheel's brightness), a section start (order 16), a
// fade that holds its last value, and the wall's last seconds, where llvmpipe's history shows most.
struct Range {
    const char* name;
    const char* options;
};

const Range ranges[] = {
    {"WheelToTower", "--from 72 --to 76"},
    {"SectionStart", "--from 100 --to 104"},
    {"HeldFade", "--from 140 --to 144"},
    {"WallEnd", "--from 182 --to 186"},
};

void PrintTo(const Range& r, std::ostream* out) {
    *out << r.name;
}

class CaptureRange : public ::testing::TestWithParam<Range> {};

TEST_P(CaptureRange, OneFrameASecondDrawsWhatSixtyDraw) {
    const Range& r = GetParam();
    // Every range replays through the same code; under the sanitizers the first one exercises it.
    if (sanitized && &r != &ranges[0]) GTEST_SKIP() << "the first range runs under the sanitizers";
    std::string slow = Scratch((std::string(r.name) + ".slow").c_str());
    std::string fast = Scratch((std::string(r.name) + ".fast").c_str());
    ASSERT_EQ(RunTolvarin("--frames " + slow + " --fps 1 --size 64x48 " + r.options, historyFreeDriver), 0);
    ASSERT_EQ(RunTolvarin("--frames " + fast + " --fps 60 --size 64x48 " + r.options, historyFreeDriver), 0);
    for (long long k = 0; k < 4; k++) ExpectSamePicture(FramePath(slow, k), FramePath(fast, 60 * k));
    fs::remove_all(slow);
    fs::remove_all(fast);
}

INSTANTIATE_TEST_SUITE_P(Piece, CaptureRange, ::testing::ValuesIn(ranges),
                         [](const ::testing::TestParamInfo<Range>& info) {
                             return std::string(info.param.name);
                         });

// Ctrl+C while frames are being compressed: the frames written are whole and in order, with no partial
// file beside them.
TEST(Capture, InterruptedFramesLeaveWholeFramesInOrder) {
    std::string dir = Scratch("cut-frames");
    pid_t child = fork();
    if (child == 0) {
        execl(TLV_BUILD_DIR "/tolvarin", "tolvarin", "--frames", dir.c_str(), "--size", "160x120",
              (char*)nullptr);
        _exit(127);
    }
    // Some frames are written before the interrupt comes; the capture of the whole piece is far from done.
    for (int tries = 0; tries < 6000 && !fs::exists(FramePath(dir, 2)); tries++) usleep(20000);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        files++;
    }
    EXPECT_GE(files, 3u);
    for (size_t k = 0; k < files; k++) {
        int width = 0, height = 0;
        EXPECT_EQ(ReadPng(FramePath(dir, (long long)k), &width, &height).size(), 160u * 120u * 3u) << k;
    }
    fs::remove_all(dir);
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
