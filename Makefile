# Quick start: `make run` and `make test`; both install what the build needs.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all deps configure build run test clean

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
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD)
