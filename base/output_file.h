// Finished outputs: a file is written under its partial name and renamed over its own name only when it
// is complete, so a failed or interrupted run never leaves half a file under the name asked for, nor
// spoils a file already there. Nothing here depends on the system, so host tools use it too.
#pragma once

#include <cstddef>
#include <string>

// The name a file is written under until it is complete: path + ".part".
std::string PartialName(const std::string& path);
// 1 when path is a regular file or nothing yet. Renaming over anything else would replace it: a device
// such as /dev/null, for one.
int CanReplace(const std::string& path);
// When ok, renames the partial file over path in one step, replacing a file there; otherwise, or when the
// rename fails, removes the partial file. 1 when path now holds the output, else 0 with errno set by the
// rename or kept from before.
int FinishOutput(const std::string& path, int ok);
// Writes size bytes as path through its partial name; 1 on success, else 0 with errno set and nothing
// left behind.
int WriteOutput(const std::string& path, const void* data, size_t size);
