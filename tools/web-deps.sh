#!/bin/sh
# SDL2 and FreeType for WebAssembly, built with emscripten from Debian's own source packages (emscripten's
# ports would be downloaded from elsewhere, which we do without). Installed into FOLDER/prefix; a second
# run finds them there and does nothing.
set -e
folder=$(realpath -m "${1:-build-web-deps}")
prefix="$folder/prefix"
[ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/lib/libfreetype.a" ] && exit 0
mkdir -p "$folder"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get source needs the archive's source lists beside its binary ones.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding the Debian source archive to apt's lists"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee /etc/apt/sources.list.d/tolvarin-src.sources > /dev/null
fi
# A source package fetched once stays in the folder.
fetch() {
    if ! ls -d "$folder/$1"-*/ > /dev/null 2>&1; then
        $sudo apt-get update -qq
        # apt-get has checked the files against the archive's signed index; dpkg-source would look
        # for the uploader's key, which the machine need not have.
        (cd "$folder" && apt-get source -qq --download-only "$1" && dpkg-source --no-check -x "$1"_*.dsc > /dev/null)
    fi
    ls -d "$folder/$1"-*/ | head -n 1
}
sdl=$(fetch libsdl2)
freetype=$(fetch freetype)

# Threads for the mixer thread, as on Linux.
flags="-pthread"
# SDL's configure checks are answered from a file for the versions it was taken with.
checks=""
case "$(basename "$sdl")/$(emcc --version | head -n 1)" in
libsdl2-2.26.5*/*" 3.1.6 "*) checks="-C $(realpath "$(dirname "$0")")/sdl2-emscripten-checks.cmake" ;;
esac
emcmake cmake $checks -S "$sdl" -B "$folder/sdl2-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$flags" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON > /dev/null
cmake --build "$folder/sdl2-build" -j"$(nproc)" > /dev/null
cmake --install "$folder/sdl2-build" > /dev/null
emcmake cmake -S "$freetype" -B "$folder/freetype-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$flags" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON > /dev/null
cmake --build "$folder/freetype-build" -j"$(nproc)" > /dev/null
cmake --install "$folder/freetype-build" > /dev/null
echo "SDL2 and FreeType for WebAssembly are in $prefix"
