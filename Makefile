# The two commands of the README: `make play` runs the game, `make test` runs the test suite.
# Both install what is missing first (scripts/install-deps), then configure and build.

PRESET ?= $(if $(filter true,$(CI)),ci,default)
# Each preset builds in its own folder (CMakePresets.json): a CI build never reuses a folder
# configured without warnings as errors, nor the other way round.
BUILD_DIR := $(if $(filter ci,$(PRESET)),build-ci,build)
JOBS ?= $(shell nproc)
PLAY_ARGS ?=

.PHONY: play test build configure deps asan tsan fuzz bench format format-check tidy clean gallery

play: build
	scripts/play $(BUILD_DIR) $(PLAY_ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# docs/levels.md: a picture of every level the build made, by the game's screenshot mode.
gallery: build
	scripts/level-gallery --build $(BUILD_DIR)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset $(PRESET); fi

deps:
	@scripts/install-deps

# Sanitizer builds live in their own folders.
# The GL tests run without leak checks: Mesa's software driver and D-Bus leak a few KB of their own.
GL_TESTS := Sdl|LevelScreenshot|CadenzoCommand
asan: deps
	cmake --preset asan && cmake --build --preset asan -j $(JOBS) \
	  && ctest --preset asan -j $(JOBS) -E '$(GL_TESTS)' \
	  && ASAN_OPTIONS=detect_leaks=0 ctest --preset asan -j $(JOBS) -R '$(GL_TESTS)'

# The threaded parts: the main-thread dispatcher, the download managers, web requests, the store,
# the ad stack on the simulated networks' callback thread.
TSAN_TESTS := Loom|DownloadMgr|Downloader|Fetch|WebRequest|HttpClient|PlayerPrefs|AdStack|CheckNetwork|SimulatedAds
tsan: deps
	cmake --preset tsan && cmake --build --preset tsan -j $(JOBS) --target engine_tests game_tests services_tests save_soak \
	  && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1" ctest --preset tsan -j $(JOBS) -R '$(TSAN_TESTS)'

# libFuzzer targets (tests/fuzz, clang only), in build-fuzz: each runs FUZZ_SECONDS on one core,
# FUZZ_JOBS at a time, from its seed corpus (tests/fuzz/corpus/<name>). Inputs it finds are kept in
# build-fuzz/corpus/<name>, crashing ones in build-fuzz/crashes/<name>, its output in build-fuzz/fuzz-<name>.log.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 4
FUZZ_TARGETS := record account_answer bundle scene cooked_scene picture chart promotion_list gif
fuzz: deps
	@command -v clang++ > /dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps installs clang)"; exit 1; }
	cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS)
	@$(MAKE) --no-print-directory -k -j $(FUZZ_JOBS) $(addprefix fuzz-run-,$(FUZZ_TARGETS))

fuzz-run-%:
	@mkdir -p build-fuzz/corpus/$* build-fuzz/crashes/$*
	@echo "fuzz $*: running for $(FUZZ_SECONDS) s"
	@./build-fuzz/tests/fuzz/fuzz_$* -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/crashes/$*/ build-fuzz/corpus/$* tests/fuzz/corpus/$* > build-fuzz/fuzz-$*.log 2>&1 \
	  && echo "fuzz $*: no crash; $$(grep -m1 -o 'number_of_executed_units: [0-9]*' build-fuzz/fuzz-$*.log)" \
	  || { tail -n 40 build-fuzz/fuzz-$*.log; echo "fuzz $*: FAILED (build-fuzz/fuzz-$*.log, build-fuzz/crashes/$*/)"; exit 1; }

bench: build
	./$(BUILD_DIR)/bench/bench_engine --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# The checked-in .clang-format is the code's style: `make format` on a clean tree changes nothing,
# and `make format-check` (run by CI) fails on any file that differs from it.
SOURCES = $(shell git ls-files -- '*.h' '*.cpp')
format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run --Werror $(SOURCES)

# clang-tidy with the checked-in .clang-tidy over the default build's compile commands (advice, not a gate).
tidy: build
	run-clang-tidy -quiet -p $(BUILD_DIR) -j $(JOBS) '/(app|engine|game|services|platform|tools)/.*\.cpp$$'

clean:
	rm -rf build build-ci build-asan build-tsan build-fuzz
