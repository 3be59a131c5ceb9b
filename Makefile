# Quick start: `make run` and `make test`; each installs what it needs.
BUILD ?= build
BUILD_WIN ?= build-win
BUILD_FUZZ ?= build-fuzz
BUILD_DEB ?= build-deb
FUZZ_SECONDS ?= 60
WINE_DIR ?= /usr/lib/wine
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all deps configure build run install test bench test-windows dist clean fuzz-build fuzz

all: build

# What each target needs of Debian's packages (scripts/install-deps): the
# build and the program's own for make, make run and make install; the
# other targets add theirs. CONFIGURE_FLAGS: the tests are built where
# GoogleTest is installed, and always for make test; the bench for make test
# and make bench.
DEPS = build
CONFIGURE_FLAGS =
test: DEPS = build test fuzz
test: CONFIGURE_FLAGS = -DNDSTOLVANE_BUILD_TESTS=ON -DNDSTOLVANE_BUILD_BENCH=ON
bench: DEPS = build bench
bench: CONFIGURE_FLAGS = -DNDSTOLVANE_BUILD_BENCH=ON

deps:
	@sh scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE_FLAGS) >/dev/null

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

# Into /usr/local, or PREFIX.
install: build
	@cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

test: build fuzz-build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)
	@cd $(BUILD_FUZZ) && ctest --output-on-failure --timeout 300 -j $(JOBS)

# The libFuzzer harnesses of fuzz/, built with clang and the sanitizers in a
# build folder of their own; `make test` runs each over its seeds and a few
# seconds more.
fuzz fuzz-build: DEPS = fuzz
fuzz-build: deps
	@cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNDSTOLVANE_FUZZ=ON -DNDSTOLVANE_BUILD_TESTS=OFF -DNDSTOLVANE_BUILD_GUI=OFF >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target ndst_fuzzers

# Each harness for FUZZ_SECONDS (60 by default), one after the other; new
# inputs go to $(BUILD_FUZZ)/fuzz-corpus, a crash's input to
# $(BUILD_FUZZ)/fuzz-artifacts, and a crash fails the run.
fuzz: fuzz-build
	@failed=""; for h in ndsrom title_name ini_file language dat clrmamepro; do \
	  echo "fuzz_$$h: $(FUZZ_SECONDS) s"; \
	  mkdir -p $(BUILD_FUZZ)/fuzz-corpus/$$h $(BUILD_FUZZ)/fuzz-artifacts; \
	  $(BUILD_FUZZ)/fuzz/fuzz_$$h -max_total_time=$(FUZZ_SECONDS) -timeout=20 -print_final_stats=1 \
	    -artifact_prefix=$(BUILD_FUZZ)/fuzz-artifacts/$$h- $(BUILD_FUZZ)/fuzz-corpus/$$h fuzz/corpus/$$h \
	    > $(BUILD_FUZZ)/fuzz-$$h.log 2>&1 || failed="$$failed $$h"; \
	  grep -E '^stat::(number_of_executed_units|new_units_added)' $(BUILD_FUZZ)/fuzz-$$h.log; \
	done; \
	if [ -n "$$failed" ]; then echo "crashed:$$failed (see $(BUILD_FUZZ)/fuzz-<harness>.log)"; exit 1; fi; \
	echo "no crash"

# ndstolvane-cli against minimal C programs doing the same jobs, on tmpfs, on
# the build folder's disk and on XFS and btrfs loop images; ROUNDS=N for
# other than 7 rounds. A report: it exits 0 whatever the figures.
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
# the Debian packages ndstolvane-cli and ndstolvane, built as Debian builds
# them (packaging/linux/build-debs.sh, in $(BUILD_DEB)/), and the Windows zip
# and installer of the cross build. Their bytes depend only on the sources:
# the time in them is SOURCE_DATE_EPOCH, by default the last commit's.
dist: DEPS = build dist
dist: deps
	@rm -rf dist && mkdir -p dist
	@JOBS=$(JOBS) sh packaging/linux/build-debs.sh . $(BUILD_DEB) dist
	@sh scripts/install-deps windows
	@$(CONFIGURE_WINDOWS)
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target ndst_windows_dist
	@cp $(BUILD_WIN)/dist/* dist/
	@ls -l dist

clean:
	@rm -rf $(BUILD) $(BUILD_WIN) $(BUILD_FUZZ) $(BUILD_DEB)
