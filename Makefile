# Thin wrapper over CMake. `make` builds the programs into build/bin/;
# `make`, `make run` and `make test` first install what the machine lacks
# (scripts/setup.sh; VUK_SETUP=no skips that).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# More options for a new build folder, e.g. CMAKE_ARGS=-DVUK_WITH_SDL=OFF.
CMAKE_ARGS ?=
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all programs configure setup test run bench bench-lua asan fuzz format clean \
	install uninstall package pictures

all:
	@scripts/setup.sh build
	@$(MAKE) --no-print-directory programs

# What the build needs and the machine lacks (`make run` and `make test` do
# this first themselves).
setup:
	@scripts/setup.sh test

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_ARGS)

# The five programs, the window module and the manual pages only.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target vuk_binaries

# Everything: the programs, every test and the benchmarks, then every test;
# a developer's build, so warnings are errors from here on (VUK_WERROR).
test:
	@scripts/setup.sh test
	@$(MAKE) --no-print-directory configure
	@grep -q '^VUK_HAVE_GTEST:INTERNAL=ON' $(BUILD)/CMakeCache.txt && \
		grep -q '^VUK_WERROR:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DVUK_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@scripts/editor-packages.sh
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

run:
	@scripts/setup.sh build
	@$(MAKE) --no-print-directory programs
	@scripts/demo.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target vuk_bench
	$(BUILD)/bin/vuk_bench

# bench/loop.vuk against bench/loop.lua, when lua5.4 is installed.
bench-lua: all
	@scripts/bench_lua.sh $(BUILD) $${PAIRS:-11}

# Stripped programs (the build is Release unless configured otherwise).
# PREFIX (default /usr/local) and DESTDIR as usual; `make uninstall` removes
# what the last install from $(BUILD) put in place.
install:
	@scripts/setup.sh build
	@$(MAKE) --no-print-directory configure
	@grep -qx 'CMAKE_INSTALL_PREFIX:PATH=$(PREFIX)' $(BUILD)/CMakeCache.txt || \
		cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vuk_binaries
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --strip

uninstall:
	DESTDIR=$(DESTDIR) cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

# A Debian package, vuk_VERSION-REVISION_ARCH.deb in $(PACKAGE_BUILD)/, of the
# usual build installed in /usr (no tests in that build) with Debian's
# hardening flags (dpkg-buildflags), stripped; with the browser edition when
# emscripten is there.
package:
	@scripts/setup.sh build dpkg-dev
	@test -f $(PACKAGE_BUILD)/CMakeCache.txt || { \
		eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
		CFLAGS="$$CFLAGS $$CPPFLAGS" CXXFLAGS="$$CXXFLAGS $$CPPFLAGS" cmake -S . -B $(PACKAGE_BUILD) $(GENERATOR) \
		-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUK_TESTS=OFF; }
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target vuk_binaries
	@if command -v emcmake >/dev/null; then $(MAKE) --no-print-directory web BUILD=$(PACKAGE_BUILD); \
	else echo "package: without emscripten, so without the browser edition (vuk export-html)"; fi
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The README's pictures and the icon, made again from the programs.
pictures: programs
	scripts/pictures.sh $(BUILD)

asan:
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DVUK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVUK_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

fuzz:
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DVUK_FUZZ=ON -DVUK_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz.sh $(FUZZ_BUILD) $${FUZZ_SECONDS:-60}

format:
	find platform lang interp runner shell spredit programs host tools web tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)


# The VS Code extension, $(BUILD)/vuk.vsix, packed offline by vsce.
.PHONY: vsix
vsix:
	@test -d editors/vscode/node_modules/@vscode/vsce || (cd editors/vscode && npm ci --no-audit --no-fund)
	node editors/vscode/build.js $(abspath $(BUILD))/vuk.vsix

# The browser edition (docs/web.md): $(BUILD)/web/ with Debian's emscripten,
# configured apart from the desktop build; its tests run the page in chromium.
.PHONY: web test-web
WEB_BUILD ?= $(BUILD)/web-cmake
EM_ENV := NODE_PATH=/usr/share/nodejs
# The page's code editor: CodeMirror from the npm folder's lockfile, bundled
# by esbuild into one script, so the page loads nothing from elsewhere.
STUDIO := host/web/studio

web:
	@command -v emcmake >/dev/null || { echo "make web: needs emscripten (apt-get install emscripten)" >&2; exit 1; }
	@test -f $(WEB_BUILD)/CMakeCache.txt || $(EM_ENV) emcmake cmake -S cmake/web -B $(WEB_BUILD) $(GENERATOR) -DVUK_WEB_OUT=$(abspath $(BUILD))/web
	$(EM_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@test -x $(STUDIO)/node_modules/.bin/esbuild || (cd $(STUDIO) && npm ci --no-audit --no-fund)
	$(STUDIO)/node_modules/.bin/esbuild $(STUDIO)/src/studio.js --bundle --minify --format=iife \
	  --target=es2020 --log-level=warning --outfile=$(BUILD)/web/studio.js

test-web: all web
	@test -d tests/web/node_modules/puppeteer-core || (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
	node tests/web/web_test.js $(BUILD)
