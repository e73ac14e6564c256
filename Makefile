# The two commands a newcomer runs: `make play` and `make test`. Both set the machine up first.
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
TSAN  ?= build-tsan
ARGS  ?=

# The build says what it compiles and composes; make's own "Entering directory" lines, and the
# echo of each command here, say nothing more.
MAKEFLAGS += --no-print-directory

# cmake's own make, whichever make runs it: the side-by-side runs of make test would hand it
# their job server, and it would say it takes its own -j instead.
CMAKE_BUILD = MAKEFLAGS=--no-print-directory cmake --build

# Configures build dir $(1) with options $(2), once (or when its rule says again): later builds
# re-read the CMakeLists themselves when they change. Warnings and errors still show.
define configure
	@echo "configuring $(1)"
	@cmake -S . -B $(1) $(2) > /dev/null
endef

.PHONY: all bootstrap build play test test-fast test-asan test-tsan bench bench-realtime explore serve package clean \
        web serve-web test-web

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/CMakeCache.txt: | bootstrap
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)

build: bootstrap $(BUILD)/CMakeCache.txt
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

# Only the game and what it loads (its data, sounds and levels): the tests, benchmarks and
# fuzzers are built by `make test` and `make bench`.
play: bootstrap $(BUILD)/CMakeCache.txt
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target tiles
	$(BUILD)/tiles $(ARGS)

# Every test in the normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tests whose work crosses threads (the ad SDK's) under ThreadSanitizer, then the web
# page in headless Chromium (make test-web, about three minutes once the libraries are built).
# Once the normal build is built (the others take its data), the four run side by side: a
# run's lines show when it ends, and make test fails when any of them does.
test: build
	@echo "make test: the normal, sanitizer and web runs side by side; each one's lines show when it ends"
	@$(MAKE) -j4 --output-sync=target test-fast test-asan test-tsan test-web

test-fast: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The sanitizer builds take the normal build's data, songs and levels as they stand
# (content/reuse.cmake) and build only the test programs and the game they run. Configured again
# when this file changes, so a build dir made before keeps up with the options here.
CONTENT_FROM = -DTILES_CONTENT_FROM=$(abspath $(BUILD))
$(ASAN)/CMakeCache.txt: Makefile | bootstrap
	$(call configure,$(ASAN),-DCMAKE_BUILD_TYPE=Debug -DTILES_SANITIZE=ON -DTILES_BENCH=OFF $(CONTENT_FROM))

test-asan: build $(ASAN)/CMakeCache.txt
	@$(CMAKE_BUILD) $(ASAN) -j $(JOBS) --target test_programs
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

# The test programs labelled `threads` (a line "// Labels: threads" in a test file; their own
# programs, tests/CMakeLists.txt): the ad network's worker thread against the main thread, and
# the headless renderer rasterising large sprites in bands on several threads. Only these are
# built here. Any reported race fails the run.
$(TSAN)/CMakeCache.txt: Makefile | bootstrap
	$(call configure,$(TSAN),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILES_TSAN=ON -DTILES_BENCH=OFF $(CONTENT_FROM))

test-tsan: build $(TSAN)/CMakeCache.txt
	@$(CMAKE_BUILD) $(TSAN) -j $(JOBS) --target test_programs_threads
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN) -j $(JOBS) --output-on-failure -L threads

# The benchmarks that play songs in real time on the sound device (minutes each) run apart:
# `make bench` runs the others, `make bench-realtime` these.
REALTIME_BENCH ?= SongSyncRealTime|DriftAfter180s
# Runs every benchmark program with the filter $(1), skipping a program none of whose
# benchmarks it takes.
define run-benchmarks
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  [ -n "$$("$$b" --benchmark_list_tests --benchmark_filter='$(1)' 2>/dev/null)" ] || continue; \
	  echo "== $$(basename $$b)"; "$$b" --benchmark_filter='$(1)' --benchmark_counters_tabular=true || exit 1; \
	done
endef

bench: build
	@echo "make bench: the benchmarks but the real-time ones (make bench-realtime, about nine minutes)"
	$(call run-benchmarks,-($(REALTIME_BENCH)))
	@echo "make bench: done; the song sync and audio drift benchmarks play in real time: make bench-realtime"

bench-realtime: build
	@echo "make bench-realtime: the song sync and audio drift benchmarks, in real time, the song sync quiet and beside a load generator (about nine minutes)"
	$(call run-benchmarks,$(REALTIME_BENCH))

# The journey explorer on its own (tests/journeys/Explorer.h): COUNT journeys from seed FIRST,
# or as many as SECONDS allow; prints the seed and road of each that breaks an invariant.
#   make explore COUNT=5000, make explore SECONDS=3600, make explore FIRST=1000
COUNT ?= 2000
FIRST ?= 1
explore: build
	$(BUILD)/tests/explore --first $(FIRST) $(if $(SECONDS),--seconds $(SECONDS),--count $(COUNT))

# Serves the content dir (bundles, signed catalogue, covers) over HTTP on 127.0.0.1 as a static
# host would, with validators and ranges, to try real downloads:
#   make serve, then make play ARGS='--content-url http://127.0.0.1:8000/'
serve: build
	scripts/serve-content $(BUILD)/content 8000

# The game to hand to a player: the stripped binary, its data (the level bundles stay on the
# content server) and a launcher pointing the binary at that data and at the content server,
# as one tarball. CONTENT_URL is the server the launcher uses unless the player sets
# TILES_CONTENT_URL; by default the address `make serve` serves on.
PACKAGE ?= $(BUILD)/tiles-linux.tar.gz
CONTENT_URL ?= http://127.0.0.1:8000/
package: build
	@rm -rf $(BUILD)/package && mkdir -p $(BUILD)/package/tiles/bin
	@strip -o $(BUILD)/package/tiles/bin/tiles $(BUILD)/tiles-player
	@cp -r $(BUILD)/data $(BUILD)/package/tiles/data
	@sed 's|@CONTENT_URL@|$(CONTENT_URL)|' scripts/package-launcher > $(BUILD)/package/tiles/tiles
	@chmod +x $(BUILD)/package/tiles/tiles
	@tar -C $(BUILD)/package -czf $(PACKAGE) tiles
	@echo "package: $(PACKAGE), $$(stat -c %s $(PACKAGE)) bytes ($$(du -k $(PACKAGE) | cut -f1) KiB); levels from $(CONTENT_URL)"

# The game in a browser: `make web` compiles it with emscripten and writes the page to
# $(WEB_DIST) (index.html, the game's script, WebAssembly and data, and the level bundles in
# content/): the player's build, in two flavours the page picks between, with worker threads
# ($(WEB_THREADS), for a page served cross-origin isolated) and without ($(WEB)); the test
# page (the development build, which takes the autoplayer) goes to $(WEB)/test-site.
# `make serve-web` serves the page on 127.0.0.1:$(WEB_PORT) as a deployment would;
# `make test-web` plays the test page in headless Chromium (web/test/test-web.mjs; its
# screenshots, the desktop's beside them, in $(WEB)/shots). The data (songs, sounds) comes
# from the desktop build's tools; the libraries are built once into a cache by scripts/web-libs.
WEB      ?= build-web
WEB_THREADS ?= build-web-threads
WEB_DIST ?= dist/web
WEB_PORT ?= 8080
export NODE_PATH := /usr/share/nodejs

web: bootstrap $(BUILD)/CMakeCache.txt
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target tiles
	@set -e; for flavour in plain threads; do \
	  dir=$(WEB); threads=OFF; libs=; \
	  if [ $$flavour = threads ]; then dir=$(WEB_THREADS); threads=ON; libs=threads; fi; \
	  out=$$(scripts/web-libs $(JOBS) $$libs); prefix=$$(echo "$$out" | tail -1); \
	  if [ ! -f $$dir/CMakeCache.txt ]; then echo "configuring $$dir"; \
	    emcmake cmake -S . -B $$dir -DCMAKE_BUILD_TYPE=Release -DTILES_WEB_PREFIX=$$prefix -DTILES_WEB_THREADS=$$threads \
	      -DTILES_WEB_DESKTOP=$(abspath $(BUILD)) > /dev/null; fi; \
	  $(CMAKE_BUILD) $$dir -j $(JOBS); \
	done
	@scripts/web-dist $(WEB_DIST) $(BUILD)/content $(WEB)/page $(WEB_THREADS)/page
	@scripts/web-dist $(WEB)/test-site $(BUILD)/content $(WEB)/test-page $(WEB_THREADS)/test-page

serve-web: web
	node web/serve.mjs $(WEB_DIST) $(WEB_PORT)

test-web: web
	TILES_WEB_DIST=$(WEB_DIST) TILES_WEB_TEST_SITE=$(WEB)/test-site TILES_DESKTOP_BUILD=$(BUILD) \
	  TILES_WEB_SHOTS=$(WEB)/shots node --test --test-reporter=spec web/test/test-web.mjs web/test/test-web-plain.mjs

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(WEB) $(WEB_THREADS) $(WEB_DIST)
