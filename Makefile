# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
GAME ?=
CMAKE_GEN = -G Ninja

.PHONY: setup release run test test-build bench tsan fuzz clean

setup:
	@scripts/setup.sh

release: setup
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_WERROR=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: release
	./build/release/runner $(ARGS) $(if $(GAME),-game "$(GAME)",)

# The test configuration builds each library as a few unity sources. The test and ThreadSanitizer builds
# (CI's) make a warning an error; WERROR=OFF lets them through. The release build of `make run` never
# does, so that a newer compiler's new warning cannot keep a user from the game.
WERROR ?= ON
# Their debug information is line tables (sanitizer reports name file and line); DEBUG_INFO=-g for a debugger.
DEBUG_INFO ?= -g1
test-build: setup
	@cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRUNNER_TESTS=ON \
	  -DRUNNER_SANITIZE=ON -DRUNNER_PLAIN_MALLOC=ON -DRUNNER_UNITY=ON -DRUNNER_WERROR=$(WERROR) \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 $(DEBUG_INFO)" >/dev/null
	@cmake --build build/test -j $(JOBS)

# Tests that need a display (label gl) run under a virtual X server; the threaded tests (label tsan)
# run once more under ThreadSanitizer.
test: test-build
	cd build/test && ctest --output-on-failure -j $(JOBS) -LE gl
	cd build/test && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS) -L gl
	@$(MAKE) --no-print-directory tsan

# The ThreadSanitizer build makes only the *_tsan_test programs and the libraries they link.
tsan: setup
	@cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRUNNER_TESTS=ON -DRUNNER_TSAN=ON \
	  -DRUNNER_UNITY=ON -DRUNNER_WERROR=$(WERROR) -DCMAKE_CXX_FLAGS_DEBUG="-O1 $(DEBUG_INFO)" >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target tsan_tests
	cd build/tsan && ctest --output-on-failure -j $(JOBS) -L tsan

# Builds and runs the benchmark programs (BENCH="gc_bench bunnymark" runs only those).
bench: 
	@scripts/setup.sh --bench
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_BENCH=ON -DRUNNER_WERROR=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)
	@scripts/run_benches.sh $(BENCH)

# The libFuzzer harnesses of tests/fuzz/ built with clang in build/fuzz, each run for FUZZ_TIME seconds,
# FUZZ_JOBS at a time (FUZZ="startup ini": only those). Finds go to build/fuzz/corpus/<name>/, crashes
# to build/fuzz/crashes/<name>/ (keep one under tests/fuzz/reproducers/<name>/ once mended).
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 4
FUZZ ?=
fuzz:
	@scripts/setup.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRUNNER_FUZZ=ON \
	  -DRUNNER_PLAIN_MALLOC=ON -DRUNNER_UNITY=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@tests/fuzz/run_fuzzers.sh build/fuzz $(FUZZ_TIME) $(FUZZ_JOBS) $(FUZZ)

clean:
	rm -rf build
