# Quick start: `make demo` converts the bundled example, `make check` runs the tests.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build demo check check-sanitize bench bench-peers fuzz install tools clean

all: build

tools:
	@scripts/ensure-tools

$(BUILD)/Makefile: CMakeLists.txt | tools
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

demo: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target velkorin
	@scripts/demo $(BUILD)/velkorin/velkorin

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole test suite built with address and undefined-behaviour sanitizers. The
# instrumentation makes g++ report false maybe-uninitialized warnings in library
# headers (std::regex), so that one warning is off in this build.
check-sanitize: tools
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORIN_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The fuzz targets (clang, libFuzzer): the whole conversion for FUZZ_SECONDS, then
# the overlap test, the bulk reading of position records and the STRU reader for
# a quarter of that each; FUZZ_JOBS processes in parallel.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
fuzz:
	@VELKORIN_NEED_FUZZ=1 scripts/ensure-tools
	cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run build-fuzz $(FUZZ_SECONDS) convert
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run build-fuzz $$(( $(FUZZ_SECONDS) / 4 + 1 )) overlap
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run build-fuzz $$(( $(FUZZ_SECONDS) / 4 + 1 )) rows
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run build-fuzz $$(( $(FUZZ_SECONDS) / 4 + 1 )) stru

# Whole-run benchmark against the I/O floor (bench/run_bench; BENCH_SIZES etc. tune it), then the
# command line: a batch of directories and one small conversion (bench/run_cli_bench).
bench:
	@VELKORIN_NEED_BENCH=1 scripts/ensure-tools
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELKORIN_BENCH=ON -DVELKORIN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	bench/run_bench build-bench
	bench/run_cli_bench build-bench

# The same with the Python readers it compares with installed first (Debian's python3-ase and
# python3-pymatgen).
bench-peers:
	@VELKORIN_NEED_PEERS=1 scripts/ensure-tools
	$(MAKE) bench

install: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target velkorin
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-*
