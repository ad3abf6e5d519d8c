// Runs the built program with arguments and an environment prefix; its exit code (-1 if it crashed).
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>

inline int RunTolvarin(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + " " TLV_BUILD_DIR "/tolvarin " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
