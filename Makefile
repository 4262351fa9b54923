# Brumora developer commands: make run | make test | make bench
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench sanitize tsan odr-check clean wine-probe

deps:
	@bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tessivo_desk2

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

# Debug build with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer in its own folder,
# then the whole suite under them; any sanitizer report fails its test.
SANITIZE_DIR ?= build-sanitize
sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRUMORA_SANITIZE=ON $(CMAKE_FLAGS); \
	fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$(CURDIR)/scripts/asan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# Build with ThreadSanitizer in its own folder, then the test programs that run threads (ctest label
# `threads`) under it, each case in a process of its own: Qt's QProcess starts a child in a way that
# ThreadSanitizer cannot follow, after which it reports races on data that is correctly locked, so a
# report counts only from a process that started no child. Any report fails its test. Qt is not built
# with it: its own locks are unseen (ignore_noninstrumented_modules), the edges they make are told
# where work is handed over (app/storage/thread_handover.h), and scripts/tsan.supp names the few
# reports wholly inside system libraries. A case may take 40 minutes: the longest, the damaged lists
# read in pieces (tens of thousands of streams, each reserving a large range that ThreadSanitizer
# clears as it is given back), takes about 21 alone.
TSAN_DIR ?= build-tsan
tsan: deps
	@if [ ! -f $(TSAN_DIR)/build.ninja ]; then \
	  cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRUMORA_TSAN=ON -DBRUMORA_TEST_EACH_CASE=ON $(CMAKE_FLAGS); \
	fi
	cmake --build $(TSAN_DIR) -j $(JOBS) --target brumora_threaded_tests
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$(CURDIR)/scripts/tsan.supp \
	  ctest -L threads --output-on-failure -j $(JOBS) --timeout 2400

# The one-definition check in its own folder (scripts/odr_check.sh, cmake/odr_check.cmake): every
# module of the application and every helper of the tests compiled to the compiler's intermediate
# code (at -O0: only the check is wanted) and linked once, optimised at link time; a type or inline
# function that two translation units define differently fails it.
ODR_DIR ?= build-odr
odr-check: deps
	ODR_DIR=$(ODR_DIR) ODR_JOBS=$(JOBS) bash scripts/odr_check.sh $(CMAKE_FLAGS)

clean:
	rm -rf $(BUILD_DIR)

# The host's Win32 layer and the program's resources, cross-compiled with mingw-w64 and run under
# Wine where it is installed (Debian: apt-get install wine64; not part of CI), at 96 and 144 DPI,
# on a landscape and a portrait screen: see scripts/wine-probe.sh.
wine-probe: configure
	BUILD_DIR=$(BUILD_DIR) bash scripts/wine-probe.sh

# Fuzzing: builds the fuzz targets with clang in $(FUZZ_DIR) and runs each for FUZZ_SECONDS.
# fuzz-build only builds them and has clang read every other source of the application (CI), so
# that the clang build is checked on every change.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-build
fuzz:
	FUZZ_DIR=$(abspath $(FUZZ_DIR)) FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh
fuzz-build:
	FUZZ_DIR=$(abspath $(FUZZ_DIR)) FUZZ_BUILD_JOBS=$(JOBS) bash scripts/fuzz.sh --build-only
