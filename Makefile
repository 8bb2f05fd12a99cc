# The commands of the README. Each installs the Debian packages it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# ON turns the warnings of the project's own code into errors (CI's build does).
WERROR ?= OFF
# The build's progress lines only: no "Entering directory" lines from the nested makes.
QUIET_MAKE = $(if $(filter Ninja%,$(CMAKE_GENERATOR)),,-- --no-print-directory)

.PHONY: run test build deps run-deps install-deps clean sanitize fuzz install package configure configure-programs

deps:
	@scripts/install-deps

run-deps:
	@scripts/install-deps --run

install-deps:
	@scripts/install-deps --install

# Configures the build folder with the tests.
configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROCKSIM_TESTS=ON -DROCKSIM_WERROR=$(WERROR) >/dev/null

# Configures it for the programs alone: a new folder leaves the tests out (they need packages that running
# and installing do not); a folder made by `make test` keeps them.
configure-programs:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DROCKSIM_TESTS=OFF) >/dev/null

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET_MAKE)

# Starts the interactive program in work/, a folder made from the sample slope files.
run: run-deps configure-programs
	@cmake --build $(BUILD) -j $(JOBS) --target rocksim $(QUIET_MAKE)
	@mkdir -p work
	@for f in examples/*.DAT; do [ -e work/$$(basename $$f) ] || cp $$f work/; done
	@cd work && $(abspath $(BUILD))/src/apps/rocksim $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The programs, their manual pages, the sample slopes and the documentation under PREFIX (/usr/local unless
# told otherwise); DESTDIR is honoured as usual.
install: install-deps configure-programs
	@cmake --build $(BUILD) -j $(JOBS) --target installables $(QUIET_MAKE)
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in $(BUILD)/: install it with apt-get install ./$(BUILD)/rocksim_VERSION_ARCH.deb
package: install-deps configure-programs
	@cmake --build $(BUILD) -j $(JOBS) --target installables $(QUIET_MAKE)
	@cd $(BUILD) && cpack -G DEB

# The whole test suite built with the address and undefined-behaviour checkers (the project's compiler, gcc).
SAN_BUILD ?= build-asan
SAN_ASAN = abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
SAN_UBSAN = print_stacktrace=1:halt_on_error=1
# The tests that open a window: SDL and the X11, GL and D-Bus libraries it loads keep memory to the end of
# the process (in libraries unloaded by then, so no suppression can name them). These run without the
# leak check; every other check still applies.
SAN_WINDOW_TESTS = ^(WindowTest\.|frontend_window)
sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROCKSIM_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:$(SAN_ASAN) UBSAN_OPTIONS=$(SAN_UBSAN) \
	  LSAN_OPTIONS=suppressions=$(abspath tests/sanitize/lsan.supp) \
	  ctest --output-on-failure -j $(JOBS) -E '$(SAN_WINDOW_TESTS)'
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:$(SAN_ASAN) UBSAN_OPTIONS=$(SAN_UBSAN) \
	  ctest --output-on-failure -j $(JOBS) -R '$(SAN_WINDOW_TESTS)'

# Each fuzz target for FUZZ_SECONDS seconds (clang's libFuzzer); prints executions and seconds per target.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROCKSIM_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	@tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
