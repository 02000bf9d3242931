# Two commands for a fresh machine: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test bench fuzz bootstrap build-release build-asan build-dev clean format format-check ci-release web serve test-web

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
	@if [ -f build/web/streetscribe.html ]; then tests/web/run build/web; \
	else echo "browser tests skipped: no web build (make web builds it)"; fi

bench: build-release
	scripts/run-benchmarks build/release

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming each file and line, when a source file differs from what `make format` makes of it.
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The release build with warnings as errors, and every test once in it (CI runs this after `make test`).
ci-release: bootstrap
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

clean:
	rm -rf build

# The fuzz targets under libFuzzer (clang), each for FUZZ_SECONDS from its committed seeds on FUZZ_WORKERS
# processes. New inputs go under build/fuzz/corpus, not into the seeds; a crash leaves its input as
# build/fuzz/<target>-crash-* (commit it as a seed once fixed). FUZZ_TARGETS picks some of them.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
FUZZ_TARGETS ?= level_loader_fuzz stroke_script_fuzz saved_record_fuzz prefs_file_fuzz
FUZZ_SEEDS_level_loader_fuzz = fuzz/corpus assets/levels
FUZZ_SEEDS_stroke_script_fuzz = fuzz/script_corpus tests/scenarios/win_scripts
FUZZ_SEEDS_saved_record_fuzz = fuzz/record_corpus
FUZZ_SEEDS_prefs_file_fuzz = fuzz/prefs_corpus
FUZZ_PARALLEL = $(if $(filter-out 1,$(FUZZ_WORKERS)),-fork=$(FUZZ_WORKERS))
fuzz: bootstrap
	CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTREETSCRIBE_FUZZ=ON \
	  -DSTREETSCRIBE_TESTS=OFF -DSTREETSCRIBE_BENCH=OFF
	cmake --build build/fuzz --target $(FUZZ_TARGETS) -j $(JOBS)
	$(foreach t,$(FUZZ_TARGETS),mkdir -p build/fuzz/corpus/$(t) && \
	  build/fuzz/fuzz/$(t) -dict=fuzz/level.dict -max_len=65536 -max_total_time=$(FUZZ_SECONDS) \
	    $(FUZZ_PARALLEL) -artifact_prefix=build/fuzz/$(t)- -print_final_stats=1 \
	    build/fuzz/corpus/$(t) $(FUZZ_SEEDS_$(t)) && ) true

# The web build in build/web: the libraries' WebAssembly prefix from scripts/web-deps (built once, then
# reused from its cache), the game linked against it, and the download sizes against their budgets.
# Emscripten's JavaScript optimiser finds acorn through NODE_PATH.
WEB_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)
WEB_PORT ?= 8716
WEB_HOST ?= 127.0.0.1
web: bootstrap
	prefix=$$(JOBS=$(WEB_JOBS) scripts/web-deps | tail -n 1) && \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release \
	    -DSTREETSCRIBE_WEB_PREFIX="$$prefix" -DSTREETSCRIBE_TESTS=OFF -DSTREETSCRIBE_BENCH=OFF
	NODE_PATH=/usr/share/nodejs cmake --build build/web --target streetscribe -j $(WEB_JOBS)
	scripts/web-budget build/web

# Serves build/web (WEB_HOST=<this machine's address> to reach it from a phone on the same network).
serve:
	@[ -f build/web/streetscribe.html ] || { echo "no web build: run make web first" >&2; exit 1; }
	@echo "serving http://$(WEB_HOST):$(WEB_PORT)/streetscribe.html (Ctrl-C stops)"
	python3 -m http.server $(WEB_PORT) --bind $(WEB_HOST) --directory build/web

# Only the browser tests, against the existing web build.
test-web: bootstrap
	tests/web/run build/web
