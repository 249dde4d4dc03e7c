#!/usr/bin/env bash
# Builds everything and runs the main job: the tarvo tool over a real General MIDI bank, its
# summary and its preset list.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

bank=/usr/share/sounds/sf2/TimGM6mb.sf2
tarvo=./build/tools/tarvo

echo "== tarvo info $bank"
"$tarvo" info "$bank"
echo
echo "== tarvo ls $bank presets"
"$tarvo" ls "$bank" presets
