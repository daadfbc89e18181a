# The suite's everyday commands:
#   make demo   install what is missing, build the programs, stage build/root,
#               run the main job (no test or benchmark program is built)
#   make test   install what is missing, build everything, stage build/root,
#               run every test
#   make bench  build the programs and the benchmarks, run the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build programs demo test bench fuzz clean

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
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo: programs
	@bash tools/demo.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs benchmarks
	@bash tools/bench.sh $(BUILD)

fuzz: deps
	@bash tools/fuzz.sh

clean:
	rm -rf $(BUILD)
