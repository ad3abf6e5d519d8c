// The composer writes the same module on every run, and it is the module this build embedded.
#include "music/song_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the composer through the shell with --xm and returns the written bytes. The result is empty
// if the command fails or no file appears. The file is removed after reading.
std::vector<unsigned char> Compose(const std::string& path) {
    std::string command = TLV_BUILD_DIR "/tools/composer/composer --xm " + path;
    std::vector<unsigned char> bytes;
    if (std::system(command.c_str()) != 0) return bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back((unsigned char)c);
    std::fclose(file);
    std::remove(path.c_str());
    return bytes;
}

TEST(Composer, WritesTheEmbeddedModuleByteForByteOnEveryRun) {
    // embeddedSongSize 0 marks a build without the composer, so there is nothing to compare.
    if (embeddedSongSize == 0) GTEST_SKIP() << "built without the composer";
    // The process id in the name keeps concurrent runs from sharing files.
    std::string base = testing::TempDir() + "composer_" + std::to_string(getpid());
    std::vector<unsigned char> first = Compose(base + "_a.xm");
    std::vector<unsigned char> second = Compose(base + "_b.xm");
    ASSERT_FALSE(first.empty()) << "the composer did not run";
    // Two runs to different paths must give identical bytes.
    EXPECT_TRUE(first == second) << "two runs differ";
    std::vector<unsigned char> embedded(embeddedSong, embeddedSong + embeddedSongSize);
    EXPECT_TRUE(first == embedded) << "the embedded array is not what the composer writes";
}

TEST(Composer, RejectsUnknownArgumentsWithoutWriting) {
    std::string path = testing::TempDir() + "composer_bad_" + std::to_string(getpid());
    // --wav is not accepted, and stderr is discarded to keep the test output quiet.
    std::string command = TLV_BUILD_DIR "/tools/composer/composer --wav " + path + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    // No file may exist at the path.
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

} // namespace
