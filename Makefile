# The suite's everyday commands:
#   make demo   install what is missing, build the programs, stage build/root,
#               run the main job (no test or benchmark program is built)
#   make test   install what is missing, build everything but the benchmarks,
#               stage build/root, run every test
#   make bench  build the programs and the benchmarks, run the benchmarks
#   make test-sanitize
#               build the tests of the readers of outside input and the fuzz
#               corpora replays with AddressSanitizer and UBSan (a Debug build
#               of its own) and run them
#   make format-check / make format
#               check the formatting of the C and C++ files (.clang-format) /
#               format them
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
# Left out under the sanitizers: a test that measures resident memory (the
# address sanitizer keeps freed blocks in quarantine).
SANITIZE_LEAVE_OUT = -Robust.EmptyLoopKeepsNoMemory
JOBS ?= $(shell nproc)
# Many tests spend their time waiting on an X display, a bus or an engine:
# two tests more than the cores keep a small machine busy (on 2 cores the
# tests took 160 s instead of 292 s); a larger one gains little from more.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 2 )))
CMAKE_FLAGS ?=

.PHONY: all deps configure build programs demo test test-sanitize bench fuzz format format-check clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DKORVALEN_WERROR=ON $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)

test-sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_SANITIZE=ON \
	    -DKORVALEN_BENCH=OFF -DKORVALEN_WERROR=ON $(CMAKE_FLAGS); \
	fi
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target robustness_checks
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  GTEST_FILTER=$(SANITIZE_LEAVE_OUT) ctest -L robustness --output-on-failure -j $(TEST_JOBS)

demo: programs
	@bash tools/demo.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs benchmarks
	@bash tools/bench.sh $(BUILD)

fuzz: deps
	@bash tools/fuzz.sh

format-check: deps
	@bash tools/check_format.sh

format: deps
	@bash tools/check_format.sh --fix

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
