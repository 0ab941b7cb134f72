# Velmora: the two commands of the README, and a few for developers.
#   make run    install what is missing, build the optimised program, run the sample game
#   make test   install what is missing, build with the sanitizers, run every test
#   make bench  build the release configuration and run the benchmarks

JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
CMAKE_FLAGS ?=

.PHONY: all deps configure build release release-program run test bench format clean

all: build

deps:
	@tools/install-deps.sh

$(DEBUG_DIR)/build.ninja:
	cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF $(CMAKE_FLAGS)

configure: deps $(DEBUG_DIR)/build.ninja

build: configure
	cmake --build $(DEBUG_DIR) -j $(JOBS)

release: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The sample runs on the optimised program, as a player gets it.
run: release-program
	@tools/run-sample.sh $(RELEASE_DIR)/engine/velmora samples/demo

release-program: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target velmora

test: build
	cd $(DEBUG_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 300

bench: release
	$(RELEASE_DIR)/bench/velmora_bench

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
