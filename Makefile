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

# With ARGS: ndstolvane-cli on them. Without: trim a fresh demo collection.
run: build
ifneq ($(strip $(ARGS)),)
	@$(BUILD)/ndstolvane-cli $(ARGS)
else
	@rm -rf $(BUILD)/demo
	@$(BUILD)/ndstolvane-demo $(BUILD)/demo
	@$(BUILD)/ndstolvane-cli $(BUILD)/demo
endif

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD)
