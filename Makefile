# Velmora: the two commands of the README, and a few for developers.
#   make run    install what is missing, build, run the sample game
#   make test   install what is missing, build, run every test
#   make bench  build the release configuration and run the benchmarks

JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
CMAKE_FLAGS ?=

.PHONY: all deps configure build release run test bench format clean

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

# The debug build runs with the sanitizers; memory that outside libraries keep for the
# whole process is not reported as a leak, and the leak checker leaves thread-local
# blocks to the heap scan (see tests/CMakeLists.txt).
run: build
	@ASAN_OPTIONS=intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/leaks.supp:print_suppressions=0 tools/run-sample.sh $(DEBUG_DIR)/engine/velmora samples/demo

test: build
	cd $(DEBUG_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 300

bench: release
	$(RELEASE_DIR)/bench/velmora_bench

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
