#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need; does nothing when all are there.
# Extra package names may be passed as arguments (the sanitizer and fuzzing targets add clang).
# `install-deps.sh web FOLDER` is the browser build's: emscripten and chromium, then SDL2 and FreeType
# built for WebAssembly into FOLDER (tools/web-deps.sh). A name ending in :i386 adds Debian's i386
# architecture first, so 32-bit libraries install beside the 64-bit ones.
set -e
if [ "$1" = web ]; then
    "$0" emscripten chromium dpkg-dev python3 xz-utils
    exec "$(dirname "$0")/web-deps.sh" "$2"
fi
packages="build-essential cmake pkg-config libsdl2-dev libgl-dev libgles-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri
libfreetype-dev libfontconfig-dev fonts-liberation2 libpng-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format ffmpeg
openmpt123 xmp libxmp-dev $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
case $missing in
*:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
