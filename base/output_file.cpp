/*
 * Writes outputs under path + ".part" and moves each over its real name only once complete.
 * WriteOutput writes the bytes and hands the result to FinishOutput. FinishOutput renames the
 * partial file on success and otherwise deletes it, keeping errno.
 */
#include "base/output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

std::string PartialName(const std::string& path) {
    return path + ".part";
}

int CanReplace(const std::string& path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    // When the status query fails, the type reads as not existing, so the path is accepted.
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

int FinishOutput(const std::string& path, int ok) {
    std::string partial = PartialName(path);
    if (ok) {
        // C's rename refuses to replace a file on Windows; this one replaces it there too.
        std::error_code error;
        std::filesystem::rename(partial, path, error);
        if (!error) return 1;
        errno = error.value();
    }
    // std::remove may change errno, so the reason from the write or the rename is saved and
    // restored.
    int reason = errno;
    std::remove(partial.c_str());
    errno = reason;
    return 0;
}

int WriteOutput(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(PartialName(path).c_str(), "wb");
    if (!file) return 0;
    int ok = std::fwrite(data, 1, size, file) == size;
    // fclose runs even after a failed fwrite, and a failed close also counts as failure.
    ok = std::fclose(file) == 0 && ok;
    return FinishOutput(path, ok);
}
