// xmrender end to end, as a user runs it: 20 minutes of a 12-channel song rendered and written to a
// WAV file, as a multiple of real time in CPU time (user and system, file writing included), and the
// peak memory the process used.
#include "bench/busy_module.h"
#include "music/song_data.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

static const int audioSeconds = 1200;

// Runs xmrender with arguments; its CPU seconds and peak resident kilobytes, or false when it failed.
static bool RunXmrender(const std::vector<std::string>& arguments, double* cpuSeconds, long* peakKb) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    *cpuSeconds = (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                  (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    *peakKb = usage.ru_maxrss;
    return true;
}

int main() {
    char pattern[] = "/tmp/bench_xmrender_XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("bench_xmrender: mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::string wav = dir + "/out.wav";
    std::vector<std::string> arguments = {std::string(TLV_BUILD_DIR) + "/xmrender",
                                          "--seconds",
                                          std::to_string(audioSeconds),
                                          "--loops",
                                          "0",
                                          "--wav",
                                          wav};
    const char* name = "embedded song";
    if (embeddedSongSize == 0) {
        // Without a song in the build, the busy stand-in plays from a file.
        name = "12-channel stand-in with every channel busy";
        std::string module = dir + "/busy.xm";
        std::vector<uint8_t> bytes = BusyModule();
        FILE* file = fopen(module.c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
            fprintf(stderr, "bench_xmrender: cannot write %s\n", module.c_str());
            return 1;
        }
        arguments.push_back(module);
    }
    double best = 1e30;
    long peak = 0;
    bool ok = true;
    for (int run = 0; run < 3 && ok; run++) {
        double cpu = 0.0;
        long kb = 0;
        ok = RunXmrender(arguments, &cpu, &kb);
        struct stat written;
        ok =
            ok && stat(wav.c_str(), &written) == 0 && written.st_size == 44 + (off_t)audioSeconds * 44100 * 4;
        if (cpu < best) best = cpu;
        if (kb > peak) peak = kb;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    if (!ok || best <= 0.0) {
        fprintf(stderr, "bench_xmrender: xmrender did not write the %d s file\n", audioSeconds);
        return 1;
    }
    fprintf(stderr, "bench_xmrender: %s, %d s written, best of 3 runs\n", name, audioSeconds);
    printf("bench xmrender.realtime_x %.1f x\n", audioSeconds / best);
    printf("bench xmrender.peak_kb %ld KB\n", peak);
    return 0;
}
