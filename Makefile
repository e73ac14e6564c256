# The two commands a newcomer runs: `make play` and `make test`. Both set the machine up first.
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
ARGS  ?=

.PHONY: all bootstrap build play test test-fast test-asan bench serve clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/tiles $(ARGS)

# Every test in the normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-fast test-asan

test-fast: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-asan: bootstrap
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTILES_SANITIZE=ON -DTILES_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$(basename $$b)"; "$$b" --benchmark_counters_tabular=true || exit 1; \
	done

# Serves the built level bundles over HTTP on 127.0.0.1, to try real downloads:
#   make serve, then make play ARGS='--content-url http://127.0.0.1:8000/'
serve: build
	python3 -m http.server 8000 --bind 127.0.0.1 --directory $(BUILD)/content

clean:
	rm -rf $(BUILD) $(ASAN)
