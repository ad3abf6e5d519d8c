// Child processes on Linux: posix_spawnp with a pipe on standard input, never a shell; and renaming.
#include "base/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Tries each PATH entry in turn and skips empty ones: "/usr/bin::/bin" checks only /usr/bin/name
// and /bin/name. After the last entry start becomes size + 1, which ends the loop.
int PlatformFindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return 0;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return 1;
        start = end + 1;
    }
    return 0;
}

int PlatformStartProcess(PlatformProcess* process, const char* const* argv) {
    *process = PlatformProcess{-1, -1};
    // A program that stops reading must give a failed write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input becomes the pipe's read end, and the child drops the write end so
    // it sees end of file once the parent closes its copy.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid;
    // posix_spawnp searches PATH for argv[0] and runs it directly, so argv is never parsed by a
    // shell.
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, (char* const*)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end, and closes it too when the spawn failed.
    close(pipeEnds[0]);
    if (failed) {
        close(pipeEnds[1]);
        return 0;
    }
    process->id = pid;
    process->input = pipeEnds[1];
    return 1;
}

int PlatformWriteProcess(PlatformProcess* process, const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    while (size > 0) {
        // Partial writes continue from where they stopped and EINTR retries; any other failure,
        // such as EPIPE now that SIGPIPE is ignored, returns 0.
        ssize_t written = write((int)process->input, bytes, size);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return 0;
        }
        bytes += written;
        size -= (size_t)written;
    }
    return 1;
}

void PlatformStopProcess(PlatformProcess* process) {
    if (process->id > 0) kill((pid_t)process->id, SIGTERM);
}

int PlatformFinishProcess(PlatformProcess* process) {
    // Input is closed before waiting so the child reads end of file and can exit; otherwise
    // waitpid could block for ever.
    if (process->input >= 0) close((int)process->input);
    process->input = -1;
    int status = 0;
    if (process->id > 0 && waitpid((pid_t)process->id, &status, 0) < 0) return 0;
    process->id = -1;
    // Only a normal exit with status 0 counts as success; a child ended by a signal, such as the
    // SIGTERM from PlatformStopProcess, reports failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
