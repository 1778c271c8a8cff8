# Thin wrapper over CMake. `make` builds into build/, programs in build/bin/.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all configure test run bench bench-lua asan fuzz format clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR)

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: all
	@scripts/demo.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target vuk_bench
	$(BUILD)/bin/vuk_bench

# bench/loop.vuk against bench/loop.lua, when lua5.4 is installed.
bench-lua: all
	@scripts/bench_lua.sh $(BUILD) $${PAIRS:-11}

asan:
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DVUK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

fuzz:
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DVUK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz.sh $(FUZZ_BUILD) $${FUZZ_SECONDS:-60}

format:
	find platform lang interp runner shell spredit programs host tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# The browser edition (docs/web.md): $(BUILD)/web/ with Debian's emscripten,
# configured apart from the desktop build; its tests run the page in chromium.
.PHONY: web test-web
WEB_BUILD ?= $(BUILD)/web-cmake
EM_ENV := NODE_PATH=/usr/share/nodejs

web:
	@command -v emcmake >/dev/null || { echo "make web: needs emscripten (apt-get install emscripten)" >&2; exit 1; }
	@test -f $(WEB_BUILD)/CMakeCache.txt || $(EM_ENV) emcmake cmake -S cmake/web -B $(WEB_BUILD) $(GENERATOR) -DVUK_WEB_OUT=$(abspath $(BUILD))/web
	$(EM_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

test-web: all web
	@test -d tests/web/node_modules/puppeteer-core || (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
	node tests/web/web_test.js $(BUILD)
