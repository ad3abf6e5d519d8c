#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need; does nothing when all are there.
# Extra package names may be passed as arguments (the sanitizer and fuzzing targets add clang).
set -e
packages="build-essential cmake pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
libfreetype-dev libfontconfig-dev fonts-liberation2 libpng-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev ffmpeg $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
