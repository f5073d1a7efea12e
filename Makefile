# Set-up on a fresh Debian machine, as root:
#   make demo   install what is missing, build, create the demo data in demo/,
#               run one alert with all three channels and show what was sent
#   make test   install what is missing, build, run every test; then again
#               built with AddressSanitizer and UndefinedBehaviorSanitizer
#   make bench  build the benchmarks (Release) and run them
#   make package  install only what building the package needs, then build
#               only what it installs (no tests, fuzz targets or benchmarks)
#               in build-package/: build-package/package/q7faalert_VERSION_ARCH.deb
#   make fuzz   build the fuzz targets with clang (libFuzzer, ASan, UBSan) and
#               run each for FUZZ_SECONDS (default 60), FUZZ_JOBS at once
#   make clean  remove the build folders and the demo folder

NPROC := $(shell nproc)
# intercept_tls_get_addr=0: GCC 12's LeakSanitizer misreads the dynamic TLS
# of libgnutls, which the mail library's libcurl brings in by dlopen (a block
# at 0x5e2 "of" 64 GiB), and its leak check then dies in its tracer with
# signal 11 at exit (exit 134), for a run with all three channels on as
# FullOutboxTest makes. The static TLS of the program, where its own
# thread_local state lives, is still scanned.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4

.PHONY: deps demo test bench package fuzz clean

deps:
	scripts/install-deps

# The demo folder is made anew each time: init never overwrites a file.
demo: deps
	cmake -S . -B build -G Ninja
	cmake --build build
	rm -rf demo
	build/q7faalert demo --dir demo

test: deps
	cmake -S . -B build -G Ninja
	cmake --build build
	ctest --test-dir build --output-on-failure -j$(NPROC)
	cmake -S . -B build-asan -G Ninja -DQ7_SANITIZE=ON
	cmake --build build-asan
	$(SANITIZER_ENV) ctest --test-dir build-asan --output-on-failure -j$(NPROC)

bench: deps
	cmake -S . -B build-bench -G Ninja -DQ7_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench --target q7bench
	build-bench/q7bench

package:
	scripts/install-deps --package
	cmake -S . -B build-package -G Ninja -DQ7_TESTS=OFF
	cmake --build build-package --target package

fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DQ7_FUZZ=ON -DQ7_WERROR=OFF \
	      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz --target q7fuzz
	fuzz/run build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build build-asan build-bench build-fuzz build-package demo
