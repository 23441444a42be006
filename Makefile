# Quick start: `make demo` converts the bundled example, `make check` runs the tests.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build demo check check-sanitize bench fuzz install tools clean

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

# Whole-run benchmark against the I/O floor (bench/run_bench; BENCH_SIZES etc. tune it).
bench:
	@VELKORIN_NEED_BENCH=1 scripts/ensure-tools
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELKORIN_BENCH=ON -DVELKORIN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	bench/run_bench build-bench

install: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target velkorin
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-*
