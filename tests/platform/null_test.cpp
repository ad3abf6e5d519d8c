// The null system's programs (platform/null): no window and no sound. What they write must be the Linux
// build's to the byte, and a live run must say in one line that there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code;           // exit code, -1 when the program died from a signal
    std::string errors; // what it wrote to stderr
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NullSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvarin-null-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a built program with no display named at all: the null system must not look for one.
    Outcome Run(const std::string& program, const std::string& arguments) {
        fs::path errors = dir / "errors.txt";
        std::string command = "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER; " TLV_BUILD_DIR
                              "/" +
                              program + " " + arguments + " >/dev/null 2>" + errors.string();
        int status = std::system(command.c_str());
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(errors)};
    }

    // Every file under the two folders, the same names with the same bytes; at least one.
    static void ExpectSameFiles(const fs::path& native, const fs::path& null) {
        int files = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(native)) {
            if (!entry.is_regular_file()) continue;
            fs::path other = null / fs::relative(entry.path(), native);
            ASSERT_TRUE(fs::exists(other)) << other;
            EXPECT_TRUE(Slurp(entry.path()) == Slurp(other)) << other << " differs from " << entry.path();
            files++;
        }
        EXPECT_GT(files, 0) << native;
        int nullFiles = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(null))
            nullFiles += entry.is_regular_file();
        EXPECT_EQ(nullFiles, files) << null;
    }

    fs::path dir;
};

TEST_F(NullSystem, LiveRunSaysInOneLineThatThereIsNoDisplay) {
    for (const char* arguments : {"", "--windowed", "--fullscreen --start 10"}) {
        Outcome outcome = Run("tolvarin_null", arguments);
        EXPECT_EQ(outcome.code, 1) << arguments;
        EXPECT_EQ(outcome.errors, "tolvarin: no display: this build draws offscreen only\n") << arguments;
    }
}

// Captured frames with their audio, and the texture set, from a build with no window and no sound.
TEST_F(NullSystem, CaptureAndTextureDumpAreLinuxsToTheByte) {
    const std::string capture = " --from 96 --to 97 --fps 3 --size 256x192";
    for (const char* system : {"linux", "null"}) {
        std::string program = std::string("tolvarin") + (system == std::string("null") ? "_null" : "");
        fs::path out = dir / system;
        fs::create_directories(out);
        Outcome frames = Run(program, "--frames " + (out / "frames").string() + " --wav " +
                                          (out / "audio.wav").string() + capture);
        ASSERT_EQ(frames.code, 0) << system << ": " << frames.errors;
        Outcome textures = Run(program, "--dump-textures " + (out / "textures").string());
        ASSERT_EQ(textures.code, 0) << system << ": " << textures.errors;
    }
    ExpectSameFiles(dir / "linux", dir / "null");
}

TEST_F(NullSystem, XmrenderIsLinuxsToTheByte) {
    for (const char* program : {"xmrender", "xmrender_null"}) {
        fs::create_directories(dir / program);
        Outcome outcome = Run(program, "--seconds 3 --wav " + (dir / program / "song.wav").string());
        ASSERT_EQ(outcome.code, 0) << program << ": " << outcome.errors;
    }
    ExpectSameFiles(dir / "xmrender", dir / "xmrender_null");
}

} // namespace
