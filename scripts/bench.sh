#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all (or those named as arguments, e.g.
# `bash scripts/bench.sh load`). Each prints its own figures and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only the benchmarks and what they run: the tests are not built here.
cmake --build build-bench --target tarvo_benchmarks
shopt -s nullglob
if [ $# -eq 0 ]; then
  set -- $(cd build-bench/bench && ls bench_* | sed 's/^bench_//')
fi
for name in "$@"; do
  echo "== bench_$name"
  ./build-bench/bench/bench_"$name"
done
