#!/usr/bin/env bash
# Builds the library, the tool and the substitute device managers (nothing else; the tool run
# from the build tree finds the managers built beside it) and runs the main job: the tarvo tool
# over a real General MIDI bank, its summary and preset list, then a save to a temporary file and
# the list of the copy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target TARVO32 tarvo tarvo_managers

bank=/usr/share/sounds/sf2/TimGM6mb.sf2
tarvo=./build/tools/tarvo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== tarvo info $bank"
"$tarvo" info "$bank"
echo
echo "== tarvo ls $bank presets"
"$tarvo" ls "$bank" presets
echo
echo "== tarvo save $bank $work/copy.sf2"
"$tarvo" save "$bank" "$work/copy.sf2"
echo
echo "== tarvo ls $work/copy.sf2 presets"
"$tarvo" ls "$work/copy.sf2" presets
if diff <("$tarvo" ls "$bank") <("$tarvo" ls "$work/copy.sf2") >/dev/null; then
  echo "== the copy lists the same presets, instruments and samples as the original"
else
  echo "== the copy differs from the original" >&2
  exit 1
fi
