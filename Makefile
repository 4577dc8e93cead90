# make demo: set up, build what the demo needs, run the demo host.
# make test: set up, check the house style, build everything, run every test,
#   then again under ASan and UBSan.
# make install [PREFIX=/usr/local]: build and install the libraries, headers,
#   packages, the vorerar command with its manual page and bash completion,
#   and the HTML documentation.
# make docs: the API documentation as HTML in build/docs/html (Doxygen).
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

# CMake's makefiles run make within make; without this every one of them
# says where it enters and leaves.
MAKEFLAGS += --no-print-directory

# What `make install` puts under the prefix (cmake/install.cmake).
INSTALLED = vorerar ZimGlobals vorerar_platform vorerar_cli

.PHONY: demo test deps build build-asan bench format format-check clean install docs

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORERAR_WERROR=ON >/dev/null

$(ASAN_BUILD)/CMakeCache.txt: | deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORERAR_SANITIZE=ON -DVORERAR_BENCH=OFF -DVORERAR_WERROR=ON >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# Only the demo and what it links: no tests, no benchmarks.
demo: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target vorerar_demo
	@$(BUILD)/tools/vorerar_demo

test: format-check build build-asan
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

install: docs
	@cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Configures again so that a Doxygen installed since is found.
docs: deps $(BUILD)/CMakeCache.txt
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) --target docs

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Applies the house style (.clang-format) to every C++ file of the tree.
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The house style, checked: a file that `make format` would change fails.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# ---- Windows (MinGW-w64 cross build, tests under Wine) -----------------------
# make windows: vorerar.dll, ZimGlobals.dll, the platform DLL, the demo, the
#   vorerar command and the Windows test programs, in build-windows/bin.
# make test-windows: those tests under Wine on an Xvfb display of their own.
# make windows-package: DLLs, import libraries and headers in one folder.
WIN_BUILD ?= build-windows

.PHONY: windows test-windows windows-package

$(WIN_BUILD)/CMakeCache.txt: | deps
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

windows: deps $(WIN_BUILD)/CMakeCache.txt
	@cmake --build $(WIN_BUILD) -j $(JOBS)

# make crosscheck: the same scenes drawn by the Linux build and by the
#   Windows build under Wine, compared (pictures, picks, conversions); the
#   table of differences in build/crosscheck/differences.txt.
.PHONY: crosscheck
crosscheck: build windows
	@scripts/crosscheck $(BUILD) $(or $(WIN_BUILD),build-windows)

# Runs the Windows test programs under Wine (scripts/test-windows), then lets
# the Linux build open the scene the Windows build saved: a scene file moves
# both ways with the same picks and the same data.
test-windows: build windows
	@mkdir -p $(WIN_BUILD)/exchange
	@rm -f $(WIN_BUILD)/exchange/*.kx
	@VORERAR_EXCHANGE_DIR=$(CURDIR)/$(WIN_BUILD)/exchange $(BUILD)/tests/test_host \
	  --gtest_filter='SceneExchange.*' --gtest_brief=1
	@VORERAR_EXCHANGE_DIR=$(CURDIR)/$(WIN_BUILD)/exchange scripts/test-windows $(WIN_BUILD)
	@VORERAR_EXCHANGE_DIR=$(CURDIR)/$(WIN_BUILD)/exchange $(BUILD)/tests/test_host \
	  --gtest_filter='SceneExchange.*' --gtest_brief=1

windows-package: windows
	@cmake --install $(WIN_BUILD) --prefix $(WIN_BUILD)/package
	@echo "The Windows package is in $(WIN_BUILD)/package"
