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
