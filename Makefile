# The two commands that do everything on a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_FLAGS ?=
ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_TARGET ?= fuzz_xm
HEADLESS = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The fuzzing and sanitizer builds use clang.
CLANG_CMAKE = CC=clang CXX=clang++ cmake

.PHONY: all deps build run test bench fuzz fuzz-coverage test-sanitize test-32bit windows test-windows web-deps web web-dist serve-web test-web bench-web clean

all: build

deps:
	@./tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTLV_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DTLV_WERROR=$(WERROR) $(CMAKE_FLAGS) > /dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/tolvarin $(ARGS)

test: build
	cd $(BUILD) && $(HEADLESS) ctest --output-on-failure -j$(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do $(HEADLESS) $$b || exit 1; done

# libFuzzer over the module loader and three seconds of playback (FUZZ_TARGET=fuzz_xm_load: two
# blocks, for many more inputs a second through the loader), seeded with modules the XM writer makes
# and the kept corpus (tests/fuzz/corpus), with a dictionary of the format's magic values; the corpus
# grows in build-fuzz/corpus from run to run, and anything it finds is kept in build-fuzz/ as crash-*
# files.
FUZZ_FLAGS = -max_len=16384 -timeout=10 -rss_limit_mb=2048 -dict=$(CURDIR)/tests/fuzz/xm.dict
fuzz:
	@./tools/install-deps.sh clang libclang-rt-14-dev
	$(CLANG_CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLV_FUZZ=ON \
		-DTLV_SANITIZE=address,undefined -DTLV_TESTS=OFF -DTLV_BENCH=OFF > /dev/null
	cmake --build build-fuzz --target $(FUZZ_TARGET) fuzz_seeds -j$(JOBS)
	mkdir -p build-fuzz/corpus && ./build-fuzz/tests/fuzz/fuzz_seeds build-fuzz/corpus
	cd build-fuzz && ./tests/fuzz/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) -print_final_stats=1 \
		corpus $(CURDIR)/tests/fuzz/corpus

# The lines of the module loader that the seeds, the kept corpus and build-fuzz/corpus (when there)
# reach: the fuzz target built with clang's source coverage and run once over every input. Each
# source's lines with their counts land in build-fuzz-coverage/coverage/.
fuzz-coverage:
	@./tools/install-deps.sh clang libclang-rt-14-dev llvm
	$(CLANG_CMAKE) -S . -B build-fuzz-coverage -DCMAKE_BUILD_TYPE=Debug -DTLV_FUZZ=ON -DTLV_COVERAGE=ON \
		-DTLV_TESTS=OFF -DTLV_BENCH=OFF > /dev/null
	cmake --build build-fuzz-coverage --target fuzz_xm fuzz_seeds -j$(JOBS)
	cd build-fuzz-coverage && rm -rf seeds coverage loader.profraw && mkdir seeds && ./tests/fuzz/fuzz_seeds seeds
	cd build-fuzz-coverage && LLVM_PROFILE_FILE=loader.profraw ./tests/fuzz/fuzz_xm -runs=0 $(FUZZ_FLAGS) \
		seeds $(CURDIR)/tests/fuzz/corpus $(wildcard $(CURDIR)/build-fuzz/corpus) 2> fuzz.log
	cd build-fuzz-coverage && llvm-profdata merge -o loader.profdata loader.profraw && \
		llvm-cov show ./tests/fuzz/fuzz_xm -instr-profile=loader.profdata -output-dir=coverage && \
		llvm-cov report ./tests/fuzz/fuzz_xm -instr-profile=loader.profdata | grep -E '^Filename|loader\.cpp'

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the whole piece rendered
# offline with them; then the audio-thread tests under ThreadSanitizer.
SANITIZE_ENV = $(HEADLESS) ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-sanitize:
	@./tools/install-deps.sh clang libclang-rt-14-dev
	$(CLANG_CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTLV_SANITIZE=address,undefined -DTLV_BENCH=OFF > /dev/null
	cmake --build build-asan -j$(JOBS)
	cd build-asan && $(SANITIZE_ENV) ctest --output-on-failure -j$(JOBS)
	rm -rf build-asan/piece && cd build-asan && $(SANITIZE_ENV) ./tolvarin --frames piece/frames \
		--wav piece/piece.wav --fps 2 --size 160x120
	$(CLANG_CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTLV_SANITIZE=thread -DTLV_BENCH=OFF > /dev/null
	cmake --build build-tsan --target test_music -j$(JOBS)
	cd build-tsan && $(HEADLESS) TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R 'OutputTest\.'

# The 32-bit Linux build in build-linux32 (the x86 the program was first written for): the programs and
# the music and texgen suites, built with -m32 against Debian's i386 libraries and run under qemu-i386,
# since this machine's kernel runs no 32-bit code; then held against the native build.
LINUX32_PACKAGES = qemu-user-static g++-multilib libsdl2-dev:i386 libgl-dev:i386 libglu1-mesa-dev:i386 \
	libgl1-mesa-dri:i386 libegl-dev:i386 libfreetype-dev:i386 libfontconfig-dev:i386 libpng-dev:i386 libgtest-dev:i386
test-32bit: build
	@./tools/install-deps.sh $(LINUX32_PACKAGES)
	cmake -S . -B build-linux32 -DCMAKE_BUILD_TYPE=Release -DTLV_WERROR=$(WERROR) \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/linux-i386.cmake \
		-DTLV_HOST_COMPOSER=$(abspath $(BUILD))/tools/composer/composer -DTLV_BENCH=OFF > /dev/null
	cmake --build build-linux32 --target tolvarin xmrender test_music test_texgen -j$(JOBS)
	./tools/test-32bit.sh $(BUILD) build-linux32

# The Windows build, cross-compiled with mingw-w64: build-windows/tolvarin.exe and xmrender.exe, each
# one file needing no DLL beyond Windows' own, and the music and texgen suites for Wine. The song is
# written by the native build's composer. Where the 32-bit compiler installs, also the 32-bit program
# in build-windows32 (the two executables only: their suites cannot run under this machine's Wine).
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix libstb-dev googletest
WINDOWS32_COMPILER = i686-w64-mingw32-g++-posix
WINDOWS_CMAKE = cmake -S . -DCMAKE_BUILD_TYPE=Release -DTLV_WERROR=$(WERROR) \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/mingw-w64.cmake \
	-DTLV_HOST_COMPOSER=$(abspath $(BUILD))/tools/composer/composer -DTLV_BENCH=OFF
windows: deps $(BUILD)/CMakeCache.txt
	@./tools/install-deps.sh $(WINDOWS_PACKAGES)
	@./tools/install-deps.sh g++-mingw-w64-i686-posix || echo "windows: no 32-bit compiler, 64-bit only"
	cmake --build $(BUILD) --target composer
	$(WINDOWS_CMAKE) -B build-windows -DTLV_WINDOWS_ARCH=x86_64 > /dev/null
	cmake --build build-windows -j$(JOBS)
	if command -v $(WINDOWS32_COMPILER) > /dev/null; then \
		$(WINDOWS_CMAKE) -B build-windows32 -DTLV_WINDOWS_ARCH=i686 -DTLV_TESTS=OFF > /dev/null && \
		cmake --build build-windows32 --target tolvarin xmrender -j$(JOBS); fi

# Runs the Windows build under Wine on a virtual X display and compares it with the native build; the
# 32-bit build is checked for what this machine can check without running it.
test-windows: build windows
	@./tools/install-deps.sh wine wine64 xvfb xauth python3
	./tools/test-windows.sh $(BUILD) build-windows $$(command -v $(WINDOWS32_COMPILER) > /dev/null && echo build-windows32)

# The browser build's tools: emscripten and chromium, and SDL2 and FreeType built for WebAssembly from
# Debian's sources into $(WEB_DEPS), which clean leaves because it is slow to make.
WEB_DEPS ?= build-web-deps
web-deps:
	@./tools/install-deps.sh web $(WEB_DEPS)

# The browser build in build-web/: index.html, tolvarin.js, its .wasm and thread worker. Debian's
# emscripten runs its tools with node, which needs Debian's node modules on its path.
WEB_PORT ?= 8080
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
web: deps web-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target composer
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTLV_WERROR=$(WERROR) \
		-DTLV_WEB_DEPS=$(abspath $(WEB_DEPS))/prefix -DTLV_HOST_COMPOSER=$(abspath $(BUILD))/tools/composer/composer \
		-DTLV_TESTS=OFF -DTLV_BENCH=ON > /dev/null
	$(EMSCRIPTEN_ENV) cmake --build build-web --target tolvarin -j$(JOBS)

# What a web host needs, in $(WEB_DIST)/ and $(WEB_DIST).zip: the page, its scripts, the compressed
# WebAssembly and the service worker that stands in for the headers a static host does not send.
WEB_DIST ?= build-web/tolvarin-web
web-dist: web
	python3 tools/web-dist.py build-web $(WEB_DIST)

# The browser build in headless Chromium (SwiftShader) against the native build: a frame of each scene
# captured by the page and by the native program, the music clock of a live run, no console errors;
# then the live run again from $(WEB_DIST) on a plain static server.
test-web: build web-dist
	python3 tools/test-web.py $(BUILD) build-web --dist $(WEB_DIST)

# What the page's own thread spends on a frame of each scene, and how long the page takes to start,
# in headless Chromium (BENCH_WEB_FRAMES frames from each scene's moment); then the WebAssembly's own
# work for a frame of every moment, in node with GL calls that do nothing.
BENCH_WEB_FRAMES ?= 40
bench-web: build web
	python3 tools/test-web.py $(BUILD) build-web --bench $(BENCH_WEB_FRAMES)
	$(EMSCRIPTEN_ENV) cmake --build build-web --target bench_gles_scenes -j$(JOBS)
	node build-web/bench/bench_gles_scenes.js

# Serves build-web on http://127.0.0.1:$(WEB_PORT)/ with the headers its threads need.
serve-web: web
	python3 tools/web_server.py build-web --port $(WEB_PORT)

clean:
	rm -rf $(BUILD) build-fuzz build-fuzz-coverage build-asan build-tsan build-linux32 build-windows build-windows32 build-web
