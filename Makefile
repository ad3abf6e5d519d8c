# The two commands that do everything on a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_FLAGS ?=
ARGS ?=
FUZZ_SECONDS ?= 60
HEADLESS = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

.PHONY: all deps build run test bench fuzz test-sanitize clean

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

clean:
	rm -rf $(BUILD)
