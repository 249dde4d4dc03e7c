#!/usr/bin/env bash
# Builds and runs every test: the include-layer check, the lint (scripts/lint.sh: formatting,
# clang-tidy, pyflakes), a normal build, then an AddressSanitizer +
# UndefinedBehaviorSanitizer build in which any leak or undefined behaviour fails the run, then
# the fuzz targets for a bounded time. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== include layers"
bash scripts/check_includes.sh

echo "== lint (clang-format, clang-tidy, pyflakes)"
bash scripts/lint.sh

jobs=$(nproc)
werror=-DTARVO_WERROR=ON

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $werror >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON -DTARVO_BENCH=OFF $werror >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest -j "$jobs" --output-on-failure)

echo "== windows cross-build (TARVO32.dll for i686, its export table, the suites under wine)"
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_BENCH=OFF $werror >/dev/null
cmake --build build-win32 -j "$jobs"
(cd build-win32 && ctest -j "$jobs" --output-on-failure)

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTARVO_FUZZ=ON -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF $werror >/dev/null
  cmake --build build-fuzz -j "$jobs"
  bash fuzz/run.sh build-fuzz "${TARVO_FUZZ_SECONDS:-60}"
fi
echo "== all tests passed"
