// Capture end to end, as a user runs it: `tolvarin --frames` at 1024x768 and `tolvarin --export` at
// 1920x1080, in frames a second of wall-clock time and CPU milliseconds a frame (all threads, ffmpeg
// included). Each figure is the difference between a run of the range and a run of its first frame
// alone, so the start-up (textures, the audio pass, the replay up to the range) drops out.
//
// TLV_BENCH_BEFORE=/path/to/an/older/tolvarin measures that program too, in turns with this build's,
// so both meet the same load; their frames must then be the same pixels, and the sizes of both
// outputs are printed. The machine's load average is printed with the figures: on a shared machine the
// wall-clock ones mean little without it.
#include "tests/support/png_read.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

static const int rounds = 3;

struct Run {
    double seconds;    // wall clock
    double cpuSeconds; // user and system, of the program and the encoder it waited for
};

// Runs a program with arguments, its output on /dev/null; false when it failed.
static bool RunProgram(const std::vector<std::string>& arguments, Run* run) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run->cpuSeconds = (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                      (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    return true;
}

// The bytes of a file, or of every file in a folder.
static std::uintmax_t Size(const std::string& path) {
    if (!fs::is_directory(path)) return fs::file_size(path);
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(path)) bytes += entry.file_size();
    return bytes;
}

// A folder's frames as their names and pixels: builds may compress the same pixels differently.
static std::string Pixels(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& name : names) {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb = ReadPng(name, &width, &height);
        all += name.substr(name.rfind('/')) + std::to_string(width) + "x" + std::to_string(height);
        all.append(rgb.begin(), rgb.end());
    }
    return all;
}

static double LoadAverage() {
    double load = -1;
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (file != nullptr) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    return load;
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One kind of capture: the option that names the output, the range, and its frame count.
struct Job {
    const char* name;
    const char* option; // --frames or --export
    const char* output; // the file or folder's name in the scratch folder
    std::vector<std::string> range, firstFrame;
    int frames; // in range, beyond its first
};

struct Figures {
    std::vector<double> fps, cpuMsPerFrame;
};

// The range and its first frame alone, one after the other; false when a run failed.
static bool MeasureOnce(const std::string& program, const Job& job, const std::string& output,
                        Figures* figures) {
    Run whole, first;
    std::vector<std::string> arguments = {program, job.option, output};
    std::vector<std::string> firstArguments = arguments;
    arguments.insert(arguments.end(), job.range.begin(), job.range.end());
    firstArguments.insert(firstArguments.end(), job.firstFrame.begin(), job.firstFrame.end());
    fs::remove_all(output + ".first");
    firstArguments[2] = output + ".first";
    if (!RunProgram(firstArguments, &first)) return false;
    fs::remove_all(output);
    if (!RunProgram(arguments, &whole)) return false;
    figures->fps.push_back(job.frames / std::max(whole.seconds - first.seconds, 1e-3));
    figures->cpuMsPerFrame.push_back(1000 * (whole.cpuSeconds - first.cpuSeconds) / job.frames);
    return true;
}

int main() {
    char pattern[] = "/tmp/bench_capture_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("bench_capture: mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::vector<std::string> programs = {std::string(TLV_BUILD_DIR) + "/tolvarin"};
    const char* before = std::getenv("TLV_BENCH_BEFORE");
    if (before != nullptr && *before != '\0') programs.push_back(before);
    const char* labels[] = {"", "_before"};

    // Wall scene variant 1, 160 s in: 60 frames of PNG at 1024x768, 30 of video at 1920x1080.
    std::vector<Job> jobs = {
        {"frames",
         "--frames",
         "frames",
         {"--from", "160", "--to", "161.01"},
         {"--from", "160", "--to", "160.01"},
         60},
        {"export",
         "--export",
         "piece.mp4",
         {"--from", "160", "--to", "160.51", "--size", "1920x1080"},
         {"--from", "160", "--to", "160.01", "--size", "1920x1080"},
         30},
    };
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_capture: no ffmpeg, so no --export figures\n");
        jobs.pop_back();
    }
    double loadBefore = LoadAverage();
    int ok = 1;
    for (const Job& job : jobs) {
        std::vector<Figures> figures(programs.size());
        for (int round = 0; round < rounds && ok; round++)
            for (size_t p = 0; p < programs.size() && ok; p++)
                ok = MeasureOnce(programs[p], job, dir + "/" + std::to_string(p) + job.output, &figures[p]);
        if (!ok) {
            std::fprintf(stderr, "bench_capture: a %s capture failed\n", job.option);
            break;
        }
        for (size_t p = 0; p < programs.size(); p++) {
            std::printf("bench capture.%s_fps%s %.2f fps\n", job.name, labels[p], Median(figures[p].fps));
            std::printf("bench capture.%s_cpu_ms%s %.1f ms\n", job.name, labels[p],
                        Median(figures[p].cpuMsPerFrame));
        }
        if (programs.size() > 1)
            std::printf("bench capture.%s_speedup %.2f x\n", job.name,
                        Median(figures[0].fps) / Median(figures[1].fps));
        // Frames must come out the same; a video may differ when the encoder's settings do.
        if (programs.size() > 1 && fs::is_directory(dir + "/0" + job.output)) {
            int same = Pixels(dir + "/0" + job.output) == Pixels(dir + "/1" + job.output);
            std::printf("bench capture.%s_same_pixels_as_before %d bool\n", job.name, same);
        }
        for (size_t p = 0; p < programs.size(); p++)
            std::printf("bench capture.%s_bytes%s %ju bytes\n", job.name, labels[p],
                        Size(dir + "/" + std::to_string(p) + job.output));
    }
    std::printf("bench capture.load_average %.2f load\n", (loadBefore + LoadAverage()) / 2);
    std::system(("rm -rf '" + dir + "'").c_str());
    if (!ok) return 1;
    std::fprintf(stderr, "bench_capture: %d rounds%s, median of them\n", rounds,
                 programs.size() > 1 ? ", this build and TLV_BENCH_BEFORE in turns" : "");
    return 0;
}
