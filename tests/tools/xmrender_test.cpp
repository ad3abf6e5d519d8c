// xmrender as a user runs it: usage errors, unreadable and unplayable modules, and the files it writes.
#include "music/song_data.h"
#include "tests/support/xm_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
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
    ToolRun Xmrender(const std::string& arguments) {
        std::string command = tool + " " + arguments + " >'" + dir + "/out' 2>'" + dir + "/err'";
        int status = std::system(command.c_str());
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir + "/out"),
                       Slurp(dir + "/err")};
    }
    std::string WriteModule(const XmModule& module, const std::string& name) {
        std::vector<uint8_t> bytes = WriteXm(module);
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return path;
    }
    static XmModule SmallModule() {
        XmModule module;
        module.channels = 2;
        AddPattern(module, 8);
        XmSample sample;
        for (int i = 0; i < 64; i++) sample.values.push_back(i % 16 * 8 - 64);
        sample.loopType = 1;
        sample.loopLength = 64;
        AddInstrument(module, sample);
        CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
        module.orders = {0, 0};
        return module;
    }
};

TEST_F(XmrenderTest, UsageErrorsExitWithTwo) {
    const char* cases[] = {"--bogus",           "--wav",    "--seconds", "--seconds soon a.xm",
                           "--seconds -1 a.xm", "a.xm b.xm"};
    for (const char* arguments : cases) {
        ToolRun run = Xmrender(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("xmrender"), std::string::npos) << arguments;
    }
    ToolRun help = Xmrender("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: xmrender"), std::string::npos);
}

TEST_F(XmrenderTest, ModulesThatCannotBePlayedExitWithOneAndSayWhy) {
    ToolRun missing = Xmrender("--clock '" + dir + "/missing.xm'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.xm"), std::string::npos);
    XmModule wide = SmallModule();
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

} // namespace
