#!/bin/sh
# Fails, naming the files, when a C++ source has drifted from the committed .clang-format.
# Usage: check-format.sh [CLANG_FORMAT]; run from anywhere inside the repository.
format=${1:-clang-format}
cd "$(dirname "$0")/.." || exit 2
# Other major versions lay out some constructs differently; the committed layout is clang-format 14's.
case "$("$format" --version 2>/dev/null)" in
    *"version 14."*) ;;
    *) echo "skipped: the layout is checked with clang-format 14"; exit 77 ;;
esac
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | grep -v '^./build')
fi
# One run over every file: starting the formatter once per file costs ten times the work.
report=$("$format" --style=file --dry-run -Werror $files 2>&1) && exit 0
drift=$(echo "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u | xargs)
[ -n "$drift" ] || drift="(the formatter failed: $(echo "$report" | head -1))"
echo "not formatted with .clang-format (run: clang-format -i FILE): $drift"
exit 1
