# Thin wrapper: set-up, configure, build, run, test. The real build is CMake.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps run-deps configure run-configure build run test clean sanitize-configure \
	sanitize-build sanitize-test fuzz-smoke

all: build

deps:
	@scripts/install-deps.sh

run-deps:
	@scripts/install-deps.sh run

# Everything: the program, the tests and the benchmarks.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLICOR_BUILD_TESTS=ON \
		-DVELLICOR_BUILD_BENCH=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# A first run builds only what it runs: the window, the command line and their libraries. A
# build folder made before keeps its options, so `make run` after `make test` rebuilds nothing
# the tests need.
RUN_OPTIONS = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DVELLICOR_BUILD_TESTS=OFF -DVELLICOR_BUILD_BENCH=OFF)

run-configure: run-deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(RUN_OPTIONS) >/dev/null

run: run-configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vellicor vellicor-cli
	@scripts/run-sample.sh $(BUILD_DIR)

# The unit tests, then the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then each fuzz harness over its stored inputs and FUZZ_SECONDS of fresh fuzzing.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize-test
	@$(MAKE) --no-print-directory fuzz-smoke

# One clang build serves both: sanitized unit tests and the libFuzzer harnesses.
sanitize-configure: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELLICOR_SANITIZE=ON -DVELLICOR_FUZZ=ON -DVELLICOR_BUILD_BENCH=OFF \
		-DVELLICOR_BUILD_GUI=OFF >/dev/null

sanitize-build: sanitize-configure
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize-test: sanitize-build
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

fuzz-smoke: sanitize-build
	@fuzz/run-fuzzers.sh $(SANITIZE_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
