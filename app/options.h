// The command line.
#pragma once

#include "app/window.h"

#include <cstdio>

enum { OptionsRun = 1, OptionsHelp = 0, OptionsBad = -1 };

// Fills options from argv; OptionsBad after printing one line naming the problem.
int ParseOptions(int argc, char** argv, AppOptions* options);
void PrintUsage(FILE* out);
