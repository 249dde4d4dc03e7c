#!/usr/bin/env bash
# Runs each fuzz target for a bounded time: `bash fuzz/run.sh BUILD_DIR SECONDS` (SECONDS per
# target). load_fuzz reads arbitrary bytes and walks every query; save_fuzz saves what loads and
# requires the saved file to load again; wav_fuzz imports arbitrary bytes as a WAV file, exports
# what imports and imports the export again; midi_fuzz reads arbitrary bytes as a MIDI file
# (the reader of tarvo play --midi); sf3_fuzz converts arbitrary bytes from SoundFont 3 to
# SoundFont 2. The seed corpora are made fresh by make_corpus, make_wav_corpus,
# make_midi_corpus and make_sf3_corpus; new inputs collect in BUILD_DIR/fuzz/corpus-TARGET,
# crashing inputs in BUILD_DIR/fuzz/artifacts.
# Exits non-zero on any crash, leak, sanitizer report or failed check, or when a target is linked
# against libasound.
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}
work=$build/fuzz
mkdir -p "$work/seeds" "$work/seeds-wav" "$work/seeds-midi" "$work/artifacts"
"$work/make_corpus" "$work/seeds"
"$work/make_wav_corpus" "$work/seeds-wav"
"$work/make_midi_corpus" "$work/seeds-midi"
mkdir -p "$work/seeds-sf3"
"$work/make_sf3_corpus" "$work/seeds-sf3"
# The engine loads libasound at run time, only when it looks for a MIDI port; the targets must not
# need it to start.
for target in load_fuzz save_fuzz wav_fuzz; do
  if readelf -d "$work/$target" | grep -q 'NEEDED.*libasound'; then
    echo "fuzz: $target is linked against libasound" >&2
    exit 1
  fi
done
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in load_fuzz save_fuzz wav_fuzz midi_fuzz sf3_fuzz; do
  seeds=$work/seeds
  [ "$target" = wav_fuzz ] && seeds=$work/seeds-wav
  [ "$target" = midi_fuzz ] && seeds=$work/seeds-midi
  max_len=8192
  # A SoundFont 3 bank holds a Vorbis stream of some kilobytes per sample.
  [ "$target" = sf3_fuzz ] && seeds=$work/seeds-sf3 && max_len=65536
  mkdir -p "$work/corpus-$target"
  echo "== $target for ${seconds}s"
  "$work/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus-$target" "$seeds"
done
