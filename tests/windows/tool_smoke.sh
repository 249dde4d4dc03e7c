#!/usr/bin/env bash
# tarvo.exe under wine, beside TARVO32.dll: version, listing a real bank, a saved copy that
# differs only in its software stamp, a WAV export imported into a new bank, a script edit, and
# the devices of the substitute manager DLLs.
# usage: tool_smoke.sh WINE TARVO_EXE MANAGER_DIR REAL_BANK VERSION
set -euo pipefail
wine=$1 exe=$2 managers=$3 bank=$4 version=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Console output comes with CR LF line ends.
run() { "$wine" "$exe" "$@" | tr -d '\r'; }
json() { /usr/bin/python3 -c "import json, sys; d = json.load(sys.stdin); print($1)"; }
fail() {
  echo "tool_smoke: $*" >&2
  exit 1
}

[ "$(run --version)" = "tarvo $version" ] || fail "--version says $(run --version)"
[ "$(run ls "$bank" --json | json "len(d['presets'])")" = 136 ] || fail "ls of $bank"

run save "$bank" "$work/copy.sf2" >/dev/null
diffs=$(run diff "$bank" "$work/copy.sf2" --headers-only --json || true)
[ "$(echo "$diffs" | json "[x['record'] for x in d['differences']]")" = "['INFO ISFT']" ] ||
  fail "the saved copy differs: $diffs"

run export "$work/copy.sf2" "Piano C5" "$work/c5.wav"
run new "$work/new.sf2" >/dev/null
run import "$work/new.sf2" "$work/c5.wav" 2>/dev/null
printf 'new-instrument Piano --sample c5\nnew-preset 0:0 Piano --instrument Piano\n' >"$work/edits"
run edit "$work/new.sf2" --script "$work/edits" >/dev/null
[ "$(run ls "$work/new.sf2" samples --json | json "[(s['name'], s['length']) for s in d['samples']]")" = \
  "[('c5', 7676)]" ] || fail "the imported sample"
[ "$(run show "$work/new.sf2" preset 0:0 --json | json "d['preset']['zones'][0]['instrument']")" = \
  Piano ] || fail "the script's preset"

mkdir "$work/managers"
cp "$managers"/KORVA32.dll "$managers"/zorman32.dll "$managers"/q5530man.dll "$work/managers"
printf 'device\nname Korva One\nmemory 524288\n' >"$work/korva.conf"
devices=$(TARVO_MANAGER_PATH="$work/managers" TARVO_KORVA_CONFIG="$work/korva.conf" \
  run devices --json)
[ "$(echo "$devices" | json "[(x['name'], x['memoryBytes']) for x in d['devices']]")" = \
  "[('Korva One', 1048576)]" ] || fail "devices: $devices"
echo "tool_smoke: tarvo.exe works under wine"
