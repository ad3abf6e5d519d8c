// The command line.
#pragma once

#include "app/window.h"

#include <cstdio>

enum { OptionsRun = 1, OptionsHelp = 0, OptionsBad = -1, OptionsListScenes = 2 };

// Fills options from argv; OptionsBad after printing one line naming the problem.
int ParseOptions(int argc, char** argv, AppOptions* options);
void PrintUsage(FILE* out);
// The schedule for scripts (--list-scenes): one line per row, "NAME FIRST LAST MARK" with LAST "end" for
// the row that runs to the end and MARK "section" where the row starts a section, else "-".
void PrintSceneList(FILE* out);
