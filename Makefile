# Two commands: `make run` builds and starts the main program, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The main program: the book picker once it exists, else the most complete example.
RUN_PROGRAM ?= $(if $(wildcard src/app/main.cpp),bookpick,$(if $(wildcard examples/testcard),testcard,))
RUN_ARGS ?=

.PHONY: all deps configure build run run-deps run-configure test screenshot clean

all: build

deps:
	@scripts/install-deps test

# CMake runs on every build, so the flags given now always reach the cache, also in a build
# folder configured before with others.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DPANE_BENCH=ON $(CMAKE_FLAGS) >/dev/null

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# `make run` builds and needs only what the program does: the layers, the host and the
# program. A build folder it makes has the tests and benchmarks off; one that exists keeps
# its settings (`make test` turns the tests on).
run-deps:
	@scripts/install-deps run

run-configure: run-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF -DPANE_BENCH=OFF) $(CMAKE_FLAGS) >/dev/null

run: run-configure
	@if [ -z "$(RUN_PROGRAM)" ]; then echo "no program to run yet"; exit 1; fi
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_PROGRAM)
	$(BUILD)/$(RUN_PROGRAM) $(RUN_ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The pictures of the README and the guide, made by the headless runner: the book picker and
# each example with its docs/NAME.script, the guide's steps with examples/guide/stepN.script
# (step 6 ends on the text screen, taken at the end of the run).
EXAMPLE_SHOTS = easyout picklist desktop mousecard testcard fontsheet
screenshot: build
	$(BUILD)/bookpick --headless --script=docs/bookpick.script
	@set -e; for p in $(EXAMPLE_SHOTS); do echo "$$p"; $(BUILD)/$$p --headless --script=docs/$$p.script >/dev/null; done
	@set -e; for n in 1 2 3 4 5; do echo "guide$$n"; $(BUILD)/guide$$n --headless --script=examples/guide/step$$n.script >/dev/null; done
	$(BUILD)/guide6 --headless --script=examples/guide/step6.script --screenshot=docs/guide6.png >/dev/null

clean:
	rm -rf $(BUILD)

# Installing and packaging: `make install PREFIX=DIR` (DESTDIR too) installs the program, the
# examples, the libraries, headers and packages files; `make deb` makes build/pane_*.deb (the
# picker and the examples) and build/pane-dev_*.deb (for building programs on the toolkit).
PREFIX ?= /usr/local

.PHONY: install deb

install: run-configure
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The package installs under /usr, where Debian's libraries are in their multiarch folder.
deb: run-configure
	@scripts/install-deps deb
	@cmake $(BUILD) -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

# The book picker in a web browser (build-web/web/: index.html and its files, and the single
# file bookpick.html), and the headless runner under node (build-web/bookpick-node), built
# with Debian's emscripten. emcc finds its own acorn through NODE_PATH; CMake's test
# emulator is plain node (emcmake's default passes a flag newer node rejects).
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
WEB_PORT ?= 8023

.PHONY: web web-deps web-serve web-test

web-deps:
	@scripts/install-deps web

web: web-deps
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node) $(CMAKE_FLAGS) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the page on 127.0.0.1 (WEB_PORT, 0 for any free port) until interrupted.
web-serve: web
	node scripts/web-serve.js $(WEB_BUILD)/web $(WEB_PORT)

# The web build's tests: node's screens equal to the native ones, the page in headless
# Chromium, and the wasm/native benchmark ratio, against the native build in $(BUILD).
web-test: web configure
	cmake --build $(BUILD) -j $(JOBS) --target bookpick bench_pick_ratio
	scripts/web-test $(BUILD) $(WEB_BUILD)
