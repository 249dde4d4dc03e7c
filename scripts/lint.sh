#!/usr/bin/env bash
# Checks formatting (clang-format) and runs clang-tidy over the library's sources.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-lint -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF >/dev/null
status=0
files=$(git ls-files 'src/*.cpp' 'src/*.h' 'include/*.h')
clang-format --dry-run $files 2>&1 | grep -q . && { echo "lint: clang-format would change files" >&2; status=1; }
clang-tidy -p build-lint --quiet $(git ls-files 'src/*.cpp') || status=1
exit $status
