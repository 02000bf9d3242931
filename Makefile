# Two commands for a fresh machine: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test bench fuzz bootstrap build-release build-asan build-dev clean format

bootstrap:
	@scripts/bootstrap

build-release: bootstrap
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-asan: bootstrap
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

build-dev: bootstrap
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

play: build-release
	./build/release/streetscribe $(ARGS)

test: build-asan
	ctest --preset asan -j $(JOBS)

bench: build-release
	scripts/run-benchmarks build/release

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

# The level loader under libFuzzer (clang): FUZZ_SECONDS of fuzzing from the seed corpus.
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTREETSCRIBE_TESTS=OFF -DSTREETSCRIBE_BENCH=OFF
	cmake --build build/fuzz --target level_loader_fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus  # new inputs go here, not into the committed seeds
	build/fuzz/fuzz/level_loader_fuzz -max_len=65536 -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus fuzz/corpus assets/levels
