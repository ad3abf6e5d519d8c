// Child processes on Windows: CreateProcessA on the program found on PATH (never through cmd.exe),
// with an anonymous pipe on standard input; and renaming over an existing file.
#include "base/platform.h"

#include <windows.h>

#include <cstring>
#include <string>

// The full path of name (".exe" added) on PATH; empty when none exists.
static std::string FindOnPath(const char* name) {
    char found[MAX_PATH];
    DWORD length = SearchPathA(nullptr, name, ".exe", sizeof found, found, nullptr);
    if (length == 0 || length >= sizeof found) return "";
    return found;
}

int PlatformFindProgram(const char* name) {
    return !FindOnPath(name).empty();
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted, with the backslashes
// before a quote doubled.
static void AppendArgument(std::string* line, const char* argument) {
    if (!line->empty()) line->push_back(' ');
    if (*argument != '\0' && std::strpbrk(argument, " \t\n\v\"") == nullptr) {
        line->append(argument);
        return;
    }
    line->push_back('"');
    size_t backslashes = 0;
    for (const char* c = argument; *c; c++) {
        if (*c == '\\') {
            backslashes++;
            continue;
        }
        if (*c == '"') backslashes = backslashes * 2 + 1;
        line->append(backslashes, '\\');
        backslashes = 0;
        line->push_back(*c);
    }
    line->append(backslashes * 2, '\\');
    line->push_back('"');
}

int PlatformStartProcess(PlatformProcess* process, const char* const* argv) {
    *process = PlatformProcess{-1, -1};
    std::string program = FindOnPath(argv[0]);
    if (program.empty()) return 0;
    std::string line;
    for (const char* const* argument = argv; *argument != nullptr; argument++)
        AppendArgument(&line, *argument);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) return 0;
    // Only the child's end is inherited; ours must close for it to see the end of the input.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION created = {};
    BOOL started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, nullptr, &startup, &created);
    CloseHandle(readEnd);
    if (!started) {
        CloseHandle(writeEnd);
        return 0;
    }
    CloseHandle(created.hThread);
    process->id = (long long)(INT_PTR)created.hProcess;
    process->input = (long long)(INT_PTR)writeEnd;
    return 1;
}

int PlatformWriteProcess(PlatformProcess* process, const void* data, size_t size) {
    const char* bytes = (const char*)data;
    while (size > 0) {
        DWORD piece = size > (1u << 30) ? (1u << 30) : (DWORD)size, written = 0;
        if (!WriteFile((HANDLE)(INT_PTR)process->input, bytes, piece, &written, nullptr) || written == 0)
            return 0;
        bytes += written;
        size -= written;
    }
    return 1;
}

void PlatformStopProcess(PlatformProcess* process) {
    if (process->id > 0) TerminateProcess((HANDLE)(INT_PTR)process->id, 1);
}

int PlatformFinishProcess(PlatformProcess* process) {
    if (process->input >= 0) CloseHandle((HANDLE)(INT_PTR)process->input);
    process->input = -1;
    if (process->id <= 0) return 0;
    HANDLE handle = (HANDLE)(INT_PTR)process->id;
    DWORD code = 1;
    int waited = WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    process->id = -1;
    return waited && code == 0;
}
