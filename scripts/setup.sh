#!/usr/bin/env bash
# Installs what building and testing Tarvo needs: the toolchain, GoogleTest, Google Benchmark,
# the real General MIDI banks used by tests and benchmarks, and FluidSynth as an independent
# reader, python3, whose json module checks the tool's JSON output in the tests, with pytest for
# the Python binding's tests; help2man for the tool's man page and pkg-config for the install
# test; sox and libsndfile, independent writers and readers of the WAV files the engine imports
# and exports; the MinGW-w64 cross compiler and wine (32-bit) for the Windows build and its
# tests; clang-format, clang-tidy and pyflakes for scripts/lint.sh; mypy, which checks the Python
# binding's type hints in its tests; nlohmann-json, with which the tool
# reads and writes the JSON files of a bank tree, python3-jsonschema, which checks them against
# their schemas, and flac, the reference of the tree benchmark; libvorbisfile, which decodes
# SoundFont 3 samples; MuseScore's SoundFont 3 bank, a
# real bank the SoundFont 3 conversion is checked on, Polyphone, an independent reader of the SFZ
# files the tool writes, and oggenc, the reference of the SoundFont 3 benchmark; CLI11, the tool's
# option parser. As root it installs with apt-get; otherwise it prints the command to run.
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
  sox libsndfile1 libsndfile1-dev
  nlohmann-json3-dev flac python3-jsonschema libcli11-dev
  g++-mingw-w64-i686 wine wine32:i386
  clang-format clang-tidy pyflakes3 mypy
  libvorbis-dev musescore-general-soundfont-small polyphone vorbis-tools
)
# wine32 pulls in the JACK 2 libraries, which conflict with the JACK 1 development files that
# libfluidsynth-dev would otherwise bring: name the JACK 2 ones, so that apt keeps both.
packages+=(libjack-jackd2-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# wine32 is an i386 package: the architecture must be known to dpkg first.
need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$need_i386" -eq 1 ]; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "setup: missing packages; run as root:" >&2
  if [ "$need_i386" -eq 1 ]; then
    echo "  dpkg --add-architecture i386" >&2
  fi
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
