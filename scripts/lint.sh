#!/usr/bin/env bash
# Checks formatting (clang-format, every C and C++ file of the tree) and runs clang-tidy over the
# library's sources; any formatting difference or clang-tidy finding fails. The list of files
# that clang-format would change is printed; `clang-format -i FILE...` fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in clang-format clang-tidy; do
  if ! command -v "$tool" >/dev/null; then
    echo "lint: $tool is missing (bash scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
cmake -S . -B build-lint -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF >/dev/null
status=0

mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
unformatted=()
for file in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "lint: clang-format would change ${#unformatted[@]} files:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  status=1
fi

jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
tidy_log=$(mktemp)
trap 'rm -f "$tidy_log"' EXIT
# The library's sources this platform builds, as the compile database lists them (the other
# platform's files, such as *_win32.cpp here, have no compile command to check them with).
mapfile -t tidy_sources < <(python3 - "$PWD" <<'PY'
import json, os, sys
root = sys.argv[1]
with open(os.path.join(root, "build-lint", "compile_commands.json")) as f:
    files = {os.path.relpath(os.path.join(e["directory"], e["file"]), root) for e in json.load(f)}
print("\n".join(sorted(p for p in files if p.startswith("src/") and p.endswith(".cpp"))))
PY
)
if [ ${#tidy_sources[@]} -eq 0 ]; then
  echo "lint: the compile database lists no library sources" >&2
  exit 1
fi
if ! printf '%s\n' "${tidy_sources[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p build-lint --quiet \
       --warnings-as-errors='*' >"$tidy_log" 2>&1; then
  # Its count of suppressed warnings in system headers is noise; the findings are kept.
  grep -v 'warnings\? generated\.$' "$tidy_log" >&2 || true
  echo "lint: clang-tidy found problems" >&2
  status=1
fi
exit $status
