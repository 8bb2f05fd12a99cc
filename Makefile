# The two commands of the README. Both install what the build needs first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the interactive program in work/, a folder made from the sample slope files.
run: build
	@mkdir -p work
	@for f in examples/*.DAT; do [ -e work/$$(basename $$f) ] || cp $$f work/; done
	@cd work && ../$(BUILD)/src/apps/rocksim $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
