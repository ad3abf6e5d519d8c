// Finished outputs: the name asked for holds either the whole new file or what it held before, and no
// partial file is left behind either way.
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class OutputFileTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = testing::TempDir() + "output_file_" + std::to_string(getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(OutputFileTest, ACompleteFileReplacesTheOldOneAndLeavesNoPartialFile) {
    std::string path = dir + "/out.bin";
    Put(path, "old contents, longer than the new");
    ASSERT_TRUE(WriteOutput(path, "new", 3));
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_FALSE(fs::exists(PartialName(path)));
    ASSERT_TRUE(WriteOutput(dir + "/fresh.bin", "", 0));
    EXPECT_TRUE(fs::exists(dir + "/fresh.bin"));
}

TEST_F(OutputFileTest, AFailedOutputLeavesTheTargetAsItWasAndNoPartialFile) {
    struct Case {
        const char* what;
        std::string path;
        int error; // errno the failure reports
    } cases[] = {
        // The writer gave up: the partial file goes, the old file stays.
        {"the writer failed", dir + "/kept.bin", 0},
        // The rename fails: a directory that is not empty cannot be replaced by a file.
        {"the rename failed", dir + "/busy", EISDIR},
        {"no such directory", dir + "/none/out.bin", ENOENT},
    };
    Put(dir + "/kept.bin", "old");
    fs::create_directories(dir + "/busy/inner");
    for (const Case& c : cases) {
        if (c.error != ENOENT) Put(PartialName(c.path), "partial");
        errno = 0;
        int ok = c.error == ENOENT ? WriteOutput(c.path, "x", 1) : FinishOutput(c.path, c.error != 0);
        EXPECT_FALSE(ok) << c.what;
        if (c.error) {
            EXPECT_EQ(errno, c.error) << c.what;
        }
        EXPECT_FALSE(fs::exists(PartialName(c.path))) << c.what;
    }
    EXPECT_EQ(Slurp(dir + "/kept.bin"), "old");
    EXPECT_TRUE(fs::is_directory(dir + "/busy/inner"));
}

TEST_F(OutputFileTest, OnlyARegularFileOrNothingCanBeReplaced) {
    Put(dir + "/file", "x");
    EXPECT_TRUE(CanReplace(dir + "/file"));
    EXPECT_TRUE(CanReplace(dir + "/nothing"));
    EXPECT_FALSE(CanReplace(dir));
    EXPECT_FALSE(CanReplace("/dev/null"));
}

} // namespace
