#!/usr/bin/env bash
# Installs what building and testing Tarvo needs: the toolchain, GoogleTest, Google Benchmark,
# the real General MIDI banks used by tests and benchmarks, and FluidSynth as an independent
# reader, and python3, whose json module checks the tool's JSON output in the tests, with pytest
# for the Python binding's tests; help2man for the tool's man page and pkg-config for the install
# test; sox and libsndfile, independent writers and readers of the WAV files the engine imports
# and exports. As root it installs with apt-get;
# otherwise it prints the command to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev binutils
  libgtest-dev libbenchmark-dev
  timgm6mb-soundfont fluid-soundfont-gm
  fluidsynth libfluidsynth-dev
  libasound2-dev
  python3
  help2man pkg-config
  python3-pytest
  sox libsndfile1-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "setup: missing packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
