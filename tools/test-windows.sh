#!/bin/sh
# Runs the Windows build under Wine on a virtual X display and holds it against the native build:
#   tools/test-windows.sh NATIVE_BUILD WINDOWS_BUILD [WINDOWS32_BUILD]
# the music and texgen suites; the texture dump (pixel for pixel); the embedded song's WAV (byte for
# byte); a short frame capture; and the live program's window, timer clock and Escape. Wine cannot run
# 32-bit programs on this machine, so the 32-bit build is only checked to be there, 32-bit, and to
# import nothing beyond Windows' own DLLs, as the 64-bit one is.
set -e
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
windows32=${3:+$(cd "$3" && pwd)}
here=$(cd "$(dirname "$0")" && pwd)

# One virtual display for every step, so the live check sees the demo's window.
if [ -z "$TLV_UNDER_XVFB" ]; then
    TLV_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# A private prefix beside the build; no Wine debug channels; Wine's ALSA driver off, so no sound
# card exists, as on a test machine, and the demo must run on its timer clock.
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="winealsa.drv=d"
# The 64-bit programs start with the 64-bit loader itself: where wine32 is installed, the wine wrapper
# starts every program through the 32-bit one, which needs the emulator's settings here.
wine=wine
[ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -d "$WINEPREFIX" ] || $wine wineboot -i >/dev/null 2>&1

out="$windows/test-output"
rm -rf "$out"
mkdir -p "$out"
winpath() { echo "Z:$1" | tr / '\\'; }
step() { echo "== $1"; }
fail() {
    echo "FAILED: $1"
    exit 1
}

# Checks that an executable is a PE file of the given format that imports only Windows' own DLLs
# (and the C runtime every Windows ships): the program is one file, with nothing to install beside it.
imports_only_windows() {
    dump=$(x86_64-w64-mingw32-objdump -p "$1") || fail "$1: not readable"
    echo "$dump" | grep -q "file format $2" || fail "$1: not $2"
    dlls=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr a-z A-Z | sort -u | tr '\n' ' ')
    for dll in $dlls; do
        case $dll in
        GDI32.DLL | GLU32.DLL | KERNEL32.DLL | MSVCRT.DLL | OPENGL32.DLL | USER32.DLL | WINMM.DLL) ;;
        *) fail "$1 needs $dll" ;;
        esac
    done
    echo "$(basename "$1") ($2) imports $dlls"
}

step "the executables: one file each, only Windows' own DLLs"
for exe in tolvarin.exe xmrender.exe; do
    imports_only_windows "$windows/$exe" pei-x86-64
    [ -z "$windows32" ] || imports_only_windows "$windows32/$exe" pei-i386
done

step "music and texgen suites under Wine"
$wine "$windows/tests/test_music.exe" --gtest_brief=1 || fail "test_music.exe"
$wine "$windows/tests/test_texgen.exe" --gtest_brief=1 || fail "test_texgen.exe"

step "--dump-textures: every PNG pixel-identical to the native build's"
SDL_VIDEODRIVER=offscreen "$native/tolvarin" --dump-textures "$out/textures-native"
$wine "$windows/tolvarin.exe" --dump-textures "$(winpath "$out/textures-windows")" || fail "tolvarin.exe --dump-textures"
"$here/compare_images.py" "$out/textures-native" "$out/textures-windows" || fail "textures differ"

step "xmrender --wav of the embedded song: byte-identical"
"$native/xmrender" --wav "$out/song-native.wav"
$wine "$windows/xmrender.exe" --wav "$(winpath "$out/song-windows.wav")" || fail "xmrender.exe --wav"
cmp "$out/song-native.wav" "$out/song-windows.wav" || fail "the WAV files differ"
# Once more over the existing file: the finished WAV must replace it.
$wine "$windows/xmrender.exe" --wav "$(winpath "$out/song-windows.wav")" --seconds 1 || fail "xmrender.exe over a file"
[ "$(wc -c < "$out/song-windows.wav")" -lt 1000000 ] || fail "the WAV was not replaced"
echo "identical: $(wc -c < "$out/song-native.wav") bytes; a second render replaced the file"

# The two C runtimes round sin, cos and pow differently in the last bit now and then, which moves a
# few edge pixels of the geometry; the text differs where GDI and FreeType draw glyphs differently.
step "--frames: a short capture against the native build's"
range="--from 2 --to 5 --fps 1"
SDL_VIDEODRIVER=offscreen "$native/tolvarin" --frames "$out/frames-native" $range
$wine "$windows/tolvarin.exe" --frames "$(winpath "$out/frames-windows")" $range || fail "tolvarin.exe --frames"
"$here/compare_images.py" "$out/frames-native" "$out/frames-windows" --max-level 255 --max-fraction 0.002 ||
    fail "frames differ beyond edge pixels"

step "live: the window, the timer clock and the end of the piece"
# Started near the end on the timer clock, the piece ends by itself within seconds, with exit code 0.
$wine "$windows/tolvarin.exe" --windowed --start 279 &
demo=$!
$wine "$windows/tests/live_check.exe" 1024 768 60 || { kill $demo 2>/dev/null; fail "no Tolvarin window"; }
wait $demo || fail "the piece did not end with exit code 0"
echo "the piece ended by itself with exit code 0"

step "live: Escape ends the piece"
$wine "$windows/tolvarin.exe" --windowed &
demo=$!
$wine "$windows/tests/live_check.exe" 1024 768 60 --escape-after 3 || { kill $demo 2>/dev/null; fail "Escape"; }
wait $demo || fail "Escape did not end the piece with exit code 0"
echo "Escape ended the piece with exit code 0"

echo "== all Windows checks passed"
