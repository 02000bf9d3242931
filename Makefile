# Two commands for a fresh machine: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test bench bootstrap build-release build-asan build-dev clean format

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
