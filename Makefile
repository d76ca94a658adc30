# Two commands: `make run` builds and starts the main program, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The main program: the book picker once it exists, else the most complete example.
RUN_PROGRAM ?= $(if $(wildcard src/app/main.cpp),bookpick,$(if $(wildcard examples/testcard),testcard,))
RUN_ARGS ?=

.PHONY: all deps configure build run test screenshot clean

all: build

deps:
	@scripts/install-deps

# CMake runs on every build, so the flags given now always reach the cache, also in a build
# folder configured before with others.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$(RUN_PROGRAM)" ]; then echo "no program to run yet"; exit 1; fi
	$(BUILD)/$(RUN_PROGRAM) $(RUN_ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The README's picture of the book picker (docs/bookpick.png), made by the headless runner.
screenshot: build
	$(BUILD)/bookpick --headless --script=docs/bookpick.script

clean:
	rm -rf $(BUILD)
