#!/bin/sh
# Runs the 32-bit Linux build under the emulator and holds it against the native build:
#   tools/test-32bit.sh NATIVE_BUILD BUILD32
# twice: on the emulator's default processor, which has AVX2, and on one without it (qemu32), so that
# both of the mixer's vector paths run as 32-bit code. Each time: the music and texgen suites, the
# embedded song's WAV (byte for byte) and clock (line for line), the texture dump (file for file), and
# which mixer path ran. The song's own tests are left out of the music suite there: they judge the
# composition from its rendered audio, which the WAV shows to be the native build's to the byte, and
# under the emulator they would take nine tenths of the stage's time.
set -e
native=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
qemu=qemu-i386-static
out="$build/test-output"
rm -rf "$out"
mkdir -p "$out"
step() { echo "== $1"; }
fail() {
    echo "FAILED: $1"
    exit 1
}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

step "the native references"
"$native/xmrender" --wav "$out/song-native.wav" --clock >"$out/clock-native.txt"
"$native/tolvarin" --dump-textures "$out/textures-native"

# The emulator logs each block of code it translates under its function's name: a path ran when its
# function shows its kind of instruction there. The AVX2 path is the one function built for AVX2 and
# gathers its samples; the SSE2 code is inlined into MixVoice and converts four at a time.
ran() {
    awk -v name="$2" -v instruction="$3" '/^IN:/ { inside = index($0, name) > 0 }
        inside && index($0, instruction) { found = 1 } END { exit !found }' "$1"
}

for cpu in default qemu32; do
    if [ $cpu = default ]; then unset QEMU_CPU; else export QEMU_CPU=$cpu; fi
    step "$cpu processor: music and texgen suites"
    $qemu "$build/tests/test_music" --gtest_brief=1 --gtest_filter='-EmbeddedSong.*' || fail "test_music on $cpu"
    $qemu "$build/tests/test_texgen" --gtest_brief=1 || fail "test_texgen on $cpu"

    step "$cpu processor: xmrender --wav --clock of the embedded song, byte-identical"
    log="$out/$cpu-code.log"
    $qemu -d in_asm -D "$log" "$build/xmrender" --wav "$out/song-$cpu.wav" --clock >"$out/clock-$cpu.txt" ||
        fail "xmrender on $cpu"
    cmp "$out/song-native.wav" "$out/song-$cpu.wav" || fail "the WAV files differ on $cpu"
    cmp "$out/clock-native.txt" "$out/clock-$cpu.txt" || fail "the song's clock differs on $cpu"
    ran "$log" MixVoice cvtdq2ps || fail "the mixer's SSE2 code never ran on $cpu"
    if ran "$log" MixFlatEight vpgatherdd; then path=AVX2; else path=SSE2; fi
    expected=SSE2
    [ $cpu = qemu32 ] || expected=AVX2
    [ $path = $expected ] || fail "the mixer took its $path path on $cpu, not $expected"
    echo "identical: $(wc -c <"$out/song-$cpu.wav") bytes and $(wc -l <"$out/clock-$cpu.txt") clock lines, mixed on the $path path"
    rm "$log"

    step "$cpu processor: --dump-textures, file-identical"
    $qemu "$build/tolvarin" --dump-textures "$out/textures-$cpu" || fail "tolvarin --dump-textures on $cpu"
    for png in "$out/textures-native"/*.png; do
        cmp "$png" "$out/textures-$cpu/$(basename "$png")" || fail "$(basename "$png") differs on $cpu"
    done
    echo "identical: $(ls "$out/textures-$cpu" | wc -l) files"
done

echo "== all 32-bit checks passed"
