# Quick start: `make run` and `make test`; both install what the build needs.
BUILD ?= build
BUILD_WIN ?= build-win
WINE_DIR ?= /usr/lib/wine
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all deps configure build run test bench test-windows dist clean

all: build

deps:
	@sh scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# With a display: the window, trimming ARGS at start-up. Without one:
# ndstolvane-cli on ARGS, or, without ARGS, on a fresh demo collection.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  exec $(BUILD)/ndstolvane $(ARGS); \
	elif [ -n "$(strip $(ARGS))" ]; then \
	  exec $(BUILD)/ndstolvane-cli $(ARGS); \
	else \
	  rm -rf $(BUILD)/demo && $(BUILD)/ndstolvane-demo $(BUILD)/demo && \
	  exec $(BUILD)/ndstolvane-cli $(BUILD)/demo; \
	fi

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

# ndstolvane-cli against minimal C programs doing the same jobs, on tmpfs and
# on the build folder's disk; ROUNDS=N for other than 7 rounds. A report:
# it exits 0 whatever the figures.
bench: build
	@$(BUILD)/bench/ndst_compare $(BUILD) $(if $(ROUNDS),--rounds $(ROUNDS))

CONFIGURE_WINDOWS = cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DNDSTOLVANE_BUILD_GUI=ON >/dev/null

# The Windows build of the engine, both programs and their tests, cross-built
# with mingw-w64 and run under Wine in a fresh prefix inside the build folder,
# on a virtual display of its own.
test-windows:
	@sh scripts/install-deps windows
	@$(CONFIGURE_WINDOWS)
	@cmake --build $(BUILD_WIN) -j $(JOBS)
	@rm -rf $(BUILD_WIN)/wineprefix
	@cd $(BUILD_WIN) && export WINEPREFIX="$$PWD/wineprefix" WAYLAND_DISPLAY= && \
	  $(CURDIR)/scripts/with-xvfb sh -c 'ctest --output-on-failure --timeout 300 -j $(JOBS); s=$$?; \
	    $(WINE_DIR)/wineserver -k >/dev/null 2>&1; exit $$s'

# Every release artefact in dist/, named after the version in CMakeLists.txt:
# the Debian package, and the Windows zip and installer of the cross build.
dist: build
	@rm -rf dist $(BUILD)/dist-deb && mkdir -p dist
	@cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/dist-deb >/dev/null
	@cp $(BUILD)/dist-deb/*.deb dist/
	@sh scripts/install-deps windows
	@$(CONFIGURE_WINDOWS)
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target ndst_windows_dist
	@cp $(BUILD_WIN)/dist/* dist/
	@ls -l dist

clean:
	@rm -rf $(BUILD) $(BUILD_WIN)
