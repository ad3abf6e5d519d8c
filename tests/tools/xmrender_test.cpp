// xmrender as a user runs it: usage errors, unreadable and unplayable modules, and the files it writes.
#include "music/player.h"
#include "music/song_data.h"
#include "tests/support/sanitized.h"
#include "tools/xm_writer/xm_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

struct XmrenderTest : ::testing::Test {
    std::string dir;
    std::string tool = std::string(TLV_BUILD_DIR) + "/xmrender";

    void SetUp() override {
        if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "no xmrender in " << TLV_BUILD_DIR;
        char pattern[] = "/tmp/xmrender_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs xmrender with arguments, after the shell commands in limits (such as a ulimit) when given.
    ToolRun Xmrender(const std::string& arguments, const std::string& limits = "") {
        std::string command =
            "(" + limits + tool + " " + arguments + ") >'" + dir + "/out' 2>'" + dir + "/err'";
        int status = std::system(command.c_str());
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir + "/out"),
                       Slurp(dir + "/err")};
    }
    std::string WriteModule(const XmFile& module, const std::string& name) {
        std::vector<uint8_t> bytes = WriteXmFile(module);
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return path;
    }
    static XmFile SmallModule() {
        XmFile module;
        module.channels = 2;
        AddPattern(module, 8);
        XmFileSample sample;
        for (int i = 0; i < 64; i++) sample.values.push_back(i % 16 * 8 - 64);
        sample.loopType = XmForwardLoop;
        sample.loopLength = 64;
        AddInstrument(module, sample);
        CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
        module.orders = {0, 0};
        return module;
    }
};

TEST_F(XmrenderTest, UsageErrorsExitWithTwo) {
    const char* cases[] = {"--bogus",
                           "--wav",
                           "--seconds",
                           "--seconds soon a.xm",
                           "--seconds -1 a.xm",
                           "a.xm b.xm",
                           "--seconds 21601 a.xm",
                           "--seconds 86400 a.xm",
                           "--solo 32 a.xm",
                           "--solo -1 a.xm",
                           "--solo"};
    for (const char* arguments : cases) {
        ToolRun run = Xmrender(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("xmrender"), std::string::npos) << arguments;
    }
    ToolRun help = Xmrender("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: xmrender"), std::string::npos);
    EXPECT_NE(help.out.find("0 to 21600"), std::string::npos) << "the bound on --seconds is documented";
}

TEST_F(XmrenderTest, ModulesThatCannotBePlayedExitWithOneAndSayWhy) {
    ToolRun missing = Xmrender("--clock '" + dir + "/missing.xm'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.xm"), std::string::npos);
    XmFile wide = SmallModule();
    wide.channelCountOverride = 40;
    ToolRun tooWide = Xmrender("--clock '" + WriteModule(wide, "wide.xm") + "'");
    EXPECT_EQ(tooWide.status, 1);
    EXPECT_NE(tooWide.err.find("40 channels"), std::string::npos) << tooWide.err;
    EXPECT_EQ(std::count(tooWide.err.begin(), tooWide.err.end(), '\n'), 1) << "one line";
    std::string text = dir + "/text.xm";
    std::ofstream(text) << "not a module\n";
    ToolRun notXm = Xmrender("--wav '" + dir + "/x.wav' '" + text + "'");
    EXPECT_EQ(notXm.status, 1);
    EXPECT_NE(notXm.err.find("not an XM module"), std::string::npos) << notXm.err;
}

TEST_F(XmrenderTest, WritesTheRequestedSecondsAndTheClock) {
    std::string module = WriteModule(SmallModule(), "small.xm");
    ToolRun run = Xmrender("--seconds 1.5 --clock --wav '" + dir + "/small.wav' '" + module + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string wav = Slurp(dir + "/small.wav");
    ASSERT_EQ(wav.size(), 44u + 66150u * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    int order, row;
    unsigned ms;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "order %d row %d ms %u", &order, &row, &ms), 3) << run.out;
    EXPECT_EQ(order, 0);
    // The second order starts after 8 rows of 6 ticks of 882 frames (0.96 s), within the 1.5 s.
    size_t second = run.out.find("order 1 row 0 ms ");
    ASSERT_NE(second, std::string::npos) << run.out;
    long silent = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) silent += wav[i] == 0 && wav[i + 1] == 0;
    EXPECT_LT(silent, 66150 * 2 / 2) << "the note is heard";
}

// A file plays once through, as other players play it: it ends where it would play an order and row
// again, whether by the restart after the last order or by a jump back; a pattern loop belongs to the
// pass. --loops asks for more passes, --seconds caps them.
TEST_F(XmrenderTest, PlaysAFileOnceThroughOrAsOftenAsAsked) {
    const int rowFrames = 6 * 882; // speed 6 at BPM 125
    struct Case {
        const char* what;
        void (*change)(XmFile&);
        const char* options;
        int rows; // rendered
    } cases[] = {
        {"two orders of eight rows", nullptr, "", 16},
        {"twice", nullptr, "--loops 2", 32},
        {"capped", nullptr, "--loops 0 --seconds 0.5", -22050},
        {"a jump back from the second order's row 3",
         [](XmFile& m) {
             m.orders = {0, 1};
             AddPattern(m, 8);
             CellAt(m, 1, 3, 1) = XmCell{0, 0, 0, EffectPositionJump, 0};
         },
         "", 12},
        {"a restart at the second order", [](XmFile& m) { m.restart = 1; }, "", 16},
        // Rows 2..5 play three times; the next order then starts at the loop's row 2.
        {"a pattern loop",
         [](XmFile& m) {
             m.orders = {0, 1};
             AddPattern(m, 8);
             CellAt(m, 0, 2, 1) = XmCell{0, 0, 0, EffectExtended, 0x60};
             CellAt(m, 0, 5, 1) = XmCell{0, 0, 0, EffectExtended, 0x62};
         },
         "", 8 + 8 + 6},
    };
    for (const Case& c : cases) {
        XmFile module = SmallModule();
        if (c.change) c.change(module);
        std::string path = WriteModule(module, "pass.xm");
        ToolRun run = Xmrender(std::string(c.options) + " --wav '" + dir + "/pass.wav' '" + path + "'");
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        size_t frames = c.rows >= 0 ? (size_t)c.rows * rowFrames : (size_t)-c.rows;
        EXPECT_EQ(Slurp(dir + "/pass.wav").size(), 44 + frames * 4) << c.what;
    }
}

TEST_F(XmrenderTest, StreamsALongRenderInConstantMemory) {
    if (sanitized) GTEST_SKIP() << "address-space limit under a sanitizer";
    std::string module = WriteModule(SmallModule(), "small.xm");
    // Thirty minutes are 318 MB of audio; the whole run gets 100 MB of address space.
    ToolRun run = Xmrender("--seconds 1800 --loops 0 --wav '" + dir + "/long.wav' '" + module + "'",
                           "ulimit -v 100000; ");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::ifstream(dir + "/long.wav.part").good()) << "the partial file is renamed";
    std::ifstream in(dir + "/long.wav", std::ios::binary);
    std::string head(44 + 1323 * 4, '\0');
    in.read(head.data(), (std::streamsize)head.size());
    in.seekg(0, std::ios::end);
    uint64_t dataBytes = 1800ull * 44100 * 4;
    ASSERT_EQ((uint64_t)in.tellg(), 44 + dataBytes);
    auto le32 = [&](size_t at) {
        return (uint32_t)(uint8_t)head[at] | (uint32_t)(uint8_t)head[at + 1] << 8 |
               (uint32_t)(uint8_t)head[at + 2] << 16 | (uint32_t)(uint8_t)head[at + 3] << 24;
    };
    EXPECT_EQ(le32(4), 36 + dataBytes) << "RIFF size filled in at the end";
    EXPECT_EQ(le32(40), dataBytes) << "data size filled in at the end";
    // Written in batches of blocks, the audio is the same as a short render's.
    ASSERT_EQ(Xmrender("--seconds 0.03 --wav '" + dir + "/short.wav' '" + module + "'").status, 0);
    std::string shortWav = Slurp(dir + "/short.wav");
    ASSERT_EQ(shortWav.size(), head.size());
    EXPECT_TRUE(shortWav.substr(44) == head.substr(44)) << "the first 1,323 frames differ";
}

TEST_F(XmrenderTest, FailuresToWriteOrAllocateAreOneLineErrors) {
    std::string module = WriteModule(SmallModule(), "small.xm");
    struct Case {
        const char* what;
        std::string limit, target, message;
    } cases[] = {
        {"file size limit", "ulimit -f 200; ", dir + "/big.wav", "cannot write the audio: File too large"},
        {"no such directory", "", dir + "/none/out.wav", "cannot write the audio: No such file"},
        {"a device", "", "/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        ToolRun run = Xmrender("--seconds 5 --wav '" + c.target + "' '" + module + "'", c.limit);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        if (c.target != "/dev/null") {
            EXPECT_FALSE(std::ifstream(c.target).good()) << c.what;
            EXPECT_FALSE(std::ifstream(c.target + ".part").good()) << c.what;
        }
    }
    if (sanitized) return;
    // 256 patterns of 1,024 rows by 32 channels take 42 MB, more than a 64 MB address space leaves.
    XmFile huge = SmallModule();
    huge.channels = 32;
    huge.patterns.assign(256, XmPattern{1024, {}});
    std::string hugePath = WriteModule(huge, "huge.xm");
    ToolRun starved = Xmrender("--clock '" + hugePath + "'", "ulimit -v 64000; ");
    EXPECT_EQ(starved.status, 1) << starved.err;
    EXPECT_NE(starved.err.find("out of memory"), std::string::npos) << starved.err;
    EXPECT_EQ(std::count(starved.err.begin(), starved.err.end(), '\n'), 1) << starved.err;
}

TEST_F(XmrenderTest, SaysWhatItFilledInForACutFile) {
    XmFile module = SmallModule();
    AddInstrument(module, FlatSample(100, 3));
    std::vector<uint8_t> whole = WriteXmFile(module);
    whole.resize(whole.size() - 263 - 40 - 100 + 29); // the second instrument's header is cut short
    std::string path = dir + "/cut.xm";
    std::ofstream(path, std::ios::binary).write((const char*)whole.data(), (std::streamsize)whole.size());
    ToolRun run = Xmrender("--seconds 1 --wav '" + dir + "/cut.wav' '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "xmrender: " + path +
                  ": file ends early, in the header of instrument 2; filled in: 1 empty instrument\n");
    EXPECT_EQ(Slurp(dir + "/cut.wav").size(), 44u + 44100u * 4u);
}

// One order plays five notes, the next keys the channel off: the first is loud with its notes named, the
// second silent with none (a sample without an envelope stops at the key off; a block counts for the
// order it ends in, so the one that crosses over still sounds).
TEST_F(XmrenderTest, LevelsGiveEachOrdersLevelAndPitchClasses) {
    XmFile module = SmallModule();
    AddPattern(module, 8);
    const int notes[5] = {49, 53, 56, 58, 51}; // C-4 E-4 G-4 A-4 D-4
    for (int r = 0; r < 5; r++) CellAt(module, 0, r, 0) = XmCell{(uint8_t)notes[r], 1, 0, 0, 0};
    CellAt(module, 1, 0, 0) = XmCell{XmKeyOff, 0, 0, 0, 0};
    module.orders = {0, 1};
    ToolRun run = Xmrender("--seconds 1.9 --levels '" + WriteModule(module, "levels.xm") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    int order[2], pattern[2];
    unsigned ms[2];
    double level[2], correlation[2], loudness[2], tail, whole;
    char notesHeard[2][64];
    const char* text = run.out.c_str();
    for (int i = 0; i < 2; i++) {
        int used = 0;
        ASSERT_EQ(std::sscanf(text,
                              "order %d pattern %d ms %u level %lf dB correlation %lf loudness %lf LUFS "
                              "notes%63[^\n]%n",
                              &order[i], &pattern[i], &ms[i], &level[i], &correlation[i], &loudness[i],
                              notesHeard[i], &used),
                  i == 0 ? 7 : 6)
            << run.out;
        if (i == 1) notesHeard[1][0] = 0;
        text = std::strchr(text, '\n') + 1;
    }
    ASSERT_EQ(std::sscanf(text, "last 1.5 s level %lf dB", &tail), 1) << run.out;
    text = std::strchr(text, '\n') + 1;
    ASSERT_EQ(std::sscanf(text, "whole loudness %lf LUFS", &whole), 1) << run.out;
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(pattern[1], 1);
    EXPECT_LT(ms[0], ms[1]);
    EXPECT_GT(level[0], -40.0);
    EXPECT_LT(level[1], level[0] - 12.0) << "only the block that crosses into it sounds";
    EXPECT_NEAR(correlation[0], 1.0, 0.01) << "one centred channel";
    EXPECT_STREQ(notesHeard[0], " C:1 D:1 E:1 G:1 A:1");
    EXPECT_LT(tail, level[0]);
    EXPECT_LT(loudness[1], loudness[0] - 12.0);
    EXPECT_LT(whole, loudness[0]) << "the whole is the first order diluted by the silent second";
    EXPECT_GT(whole, loudness[1]);
}

// The 16-bit stereo frames of a WAV file as xmrender writes it (a 44-byte header).
static std::vector<int16_t> WavFrames(const std::string& bytes) {
    std::vector<int16_t> values(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!values.empty()) std::memcpy(values.data(), bytes.data() + 44, values.size() * 2);
    return values;
}

// The gain in dB of the K weighting at f Hz, from the coefficients ITU-R BS.1770 tabulates for 48 kHz: the
// measure is the same curve at 44.1 kHz.
static double StandardKGain(double f) {
    const double stages[2][5] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
        {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
    std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / 48000.0), gain = 1.0;
    for (const double* c : stages) gain *= (c[0] + c[1] * z + c[2] * z * z) / (1.0 + c[3] * z + c[4] * z * z);
    return 20.0 * std::log10(std::abs(gain));
}

// A looped sine held on one note reads as loud as the standard weighs its power: a 997 Hz tone as loud as
// its mean square (a full-scale one -3.01 LUFS in one channel, 0.00 in both), the low tones cut by the high
// pass and the high ones lifted by the shelf. The expected figure comes from the WAV's own samples.
TEST_F(XmrenderTest, LevelsLoudnessIsKWeightedAsTheStandardGives) {
    struct Tone {
        double hz;
        int cycle; // frames a period in the sample
        int panning, amplitude;
    } tones[] = {{997, 64, 0, 32000},   {997, 64, 128, 32000}, {997, 64, 255, 3200},
                 {30, 256, 128, 32000}, {100, 64, 128, 32000}, {5000, 16, 0, 20000}};
    for (const Tone& tone : tones) {
        std::string name = std::to_string((int)tone.hz) + " Hz panning " + std::to_string(tone.panning);
        XmFile module;
        module.channels = 2;
        AddPattern(module, 64);
        XmFileSample sample;
        sample.bits = 16;
        sample.panning = tone.panning;
        for (int i = 0; i < tone.cycle * 4; i++)
            sample.values.push_back((int)std::lround(tone.amplitude * std::sin(2.0 * M_PI * i / tone.cycle)));
        sample.loopType = XmForwardLoop;
        sample.loopLength = (uint32_t)sample.values.size();
        // C-4 plays the sample at 8,363 Hz; a finetune step is 1/128 semitone.
        double steps = std::round(12.0 * 128.0 * std::log2(tone.hz * tone.cycle / 8363.0));
        int note = 49 + (int)std::floor(steps / 128.0);
        sample.finetune = (int)steps - (note - 49) * 128;
        double hz = 8363.0 * std::pow(2.0, steps / (12.0 * 128.0)) / tone.cycle;
        AddInstrument(module, sample);
        CellAt(module, 0, 0, 0) = XmCell{(uint8_t)note, 1, 0, 0, 0};
        std::string wav = dir + "/tone.wav";
        ToolRun run =
            Xmrender("--seconds 2 --levels --wav '" + wav + "' '" + WriteModule(module, "tone.xm") + "'");
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        double lufs = 0;
        const char* whole = std::strstr(run.out.c_str(), "whole loudness");
        ASSERT_TRUE(whole && std::sscanf(whole, "whole loudness %lf LUFS", &lufs) == 1) << run.out;
        std::vector<int16_t> values = WavFrames(Slurp(wav));
        ASSERT_EQ(values.size(), 2u * 88200) << name;
        double squares[2] = {0, 0};
        for (size_t i = 0; i < values.size(); i++) squares[i % 2] += (double)values[i] * values[i];
        double power = (squares[0] + squares[1]) / 88200.0 / (32768.0 * 32768.0);
        EXPECT_NEAR(lufs, 10.0 * std::log10(power) + StandardKGain(hz) - 0.691, 0.03) << name;
        if (tone.hz == 997) {
            // The standard's own figure: a sine of peak A reads 20 log10(A) - 3.01 on one side, 3.01 more
            // on both.
            int peak = *std::max_element(values.begin(), values.end());
            int sides = tone.panning == 0 || tone.panning == 255 ? 1 : 2;
            EXPECT_NEAR(lufs, 20.0 * std::log10(peak / 32768.0) - 3.01 + 10.0 * std::log10(sides), 0.05)
                << name;
        }
    }
}

// --solo C plays a module's every command but only channel C's notes: the same samples as the module with
// the other channel's notes taken out and its speed, tempo, jumps, breaks, global volume and pattern delay
// left in. Both channels play notes and carry such commands, so each is a test of the other.
TEST_F(XmrenderTest, SoloHearsOneChannelWithEveryChannelsTiming) {
    XmFile module;
    module.channels = 2;
    AddPattern(module, 16);
    AddPattern(module, 16);
    XmFileSample saw;
    for (int i = 0; i < 64; i++) saw.values.push_back(i * 4 - 128);
    saw.loopType = XmForwardLoop;
    saw.loopLength = 64;
    XmFileSample square = FlatSample(64, 0);
    for (int i = 0; i < 64; i++) square.values[i] = i < 24 ? 90 : -90;
    square.loopType = XmForwardLoop;
    square.loopLength = 64;
    AddInstrument(module, saw);
    AddInstrument(module, square);
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 16; r += 4) {
            CellAt(module, p, r, 0) = XmCell{(uint8_t)(49 + r), 1, 0, 0, 0};
            CellAt(module, p, r + 2, 1) = XmCell{(uint8_t)(37 + r), 2, 0x30, 0, 0};
        }
    // Timing and global volume on both channels: speed, a pattern break, a pattern delay and a jump on
    // channel 0; tempo, global volume and its slide on channel 1.
    CellAt(module, 0, 1, 0).effect = 0xF, CellAt(module, 0, 1, 0).parameter = 3;
    CellAt(module, 0, 9, 0).effect = 0xD, CellAt(module, 0, 9, 0).parameter = 4;
    CellAt(module, 1, 5, 0).effect = 0xE, CellAt(module, 1, 5, 0).parameter = 0xE2;
    CellAt(module, 1, 10, 0).effect = 0xB, CellAt(module, 1, 10, 0).parameter = 2;
    CellAt(module, 0, 2, 1).effect = 0xF, CellAt(module, 0, 2, 1).parameter = 90;
    CellAt(module, 0, 3, 1).effect = 0x10, CellAt(module, 0, 3, 1).parameter = 24;
    CellAt(module, 1, 6, 1).effect = 0x11, CellAt(module, 1, 6, 1).parameter = 0x40;
    module.orders = {0, 1, 1};
    std::string full = WriteModule(module, "full.xm");
    ASSERT_EQ(Xmrender("--wav '" + dir + "/full.wav' '" + full + "'").status, 0);
    std::string mix = Slurp(dir + "/full.wav");
    for (int solo = 0; solo < 2; solo++) {
        XmFile alone = module;
        for (int p = 0; p < 2; p++)
            for (int r = 0; r < 16; r++) {
                XmCell& cell = CellAt(alone, p, r, 1 - solo);
                cell = XmCell{0, 0, 0, cell.effect, cell.parameter};
            }
        std::string wav = dir + "/solo.wav", expected = dir + "/alone.wav";
        ToolRun run = Xmrender("--solo " + std::to_string(solo) + " --wav '" + wav + "' '" + full + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(Xmrender("--wav '" + expected + "' '" + WriteModule(alone, "alone.xm") + "'").status, 0);
        std::string heard = Slurp(wav);
        EXPECT_TRUE(heard == Slurp(expected)) << "channel " << solo;
        EXPECT_EQ(heard.size(), mix.size()) << "channel " << solo << ": the same timing as the whole";
        EXPECT_FALSE(heard == mix) << "channel " << solo;
        std::vector<int16_t> values = WavFrames(heard);
        EXPECT_NE(*std::max_element(values.begin(), values.end()), 0) << "channel " << solo << " is heard";
    }
    ToolRun wide = Xmrender("--solo 2 --clock '" + full + "'");
    EXPECT_EQ(wide.status, 2);
    EXPECT_NE(wide.err.find("channels 0 to 1"), std::string::npos) << wide.err;
}

TEST_F(XmrenderTest, DumpsTheEmbeddedModule) {
    ToolRun run = Xmrender("--dump-module '" + dir + "/song.xm'");
    if (embeddedSongSize == 0) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("no embedded song"), std::string::npos);
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::string bytes = Slurp(dir + "/song.xm");
    ASSERT_EQ(bytes.size(), (size_t)embeddedSongSize);
    EXPECT_EQ(bytes, std::string((const char*)embeddedSong, embeddedSongSize));
}

// Ctrl+C or a termination request in the middle of a long render removes the partial WAV: a render
// that stops leaves no file that looks like a finished one, or half of one.
TEST_F(XmrenderTest, InterruptedRenderLeavesNoFile) {
    std::string module = WriteModule(SmallModule(), "loop.xm");
    for (int request : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(request == SIGINT ? "SIGINT" : "SIGTERM");
        std::string out = dir + "/cut.wav";
        pid_t child = fork();
        if (child == 0) {
            execl(tool.c_str(), "xmrender", "--wav", out.c_str(), "--seconds", "21600", "--loops", "0",
                  module.c_str(), (char*)nullptr);
            _exit(127);
        }
        ASSERT_GT(child, 0);
        // Six hours take far longer to render than the file takes to appear.
        for (int waited = 0; waited < 1000 && access((out + ".part").c_str(), F_OK) != 0; waited++)
            usleep(10000);
        EXPECT_EQ(access((out + ".part").c_str(), F_OK), 0) << "the render never started";
        kill(child, request);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending by itself";
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(access(out.c_str(), F_OK), 0);
        EXPECT_NE(access((out + ".part").c_str(), F_OK), 0);
    }
}

} // namespace
