#!/usr/bin/env bash
# Checks formatting (clang-format, every C and C++ file of the tree), runs clang-tidy over the
# library's sources, the Linux build's and the Windows build's, and pyflakes over the Python
# files (the binding, its tests, the scripts); any formatting difference or finding fails. The list of files that clang-format would change is printed;
# `clang-format -i FILE...` fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in clang-format clang-tidy pyflakes3; do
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

# The Windows side (*_win32.cpp, *_winmm.cpp): the compile database of a MinGW configuration, read
# by clang-tidy as an i686-w64-mingw32 compile against the MinGW C++ headers. GCC's
# -fno-keep-inline-dllexport, which clang lacks, is left out of that copy of the database.
mingw_cxx=i686-w64-mingw32-g++-posix
if ! command -v "$mingw_cxx" >/dev/null; then
  echo "lint: $mingw_cxx is missing (bash scripts/setup.sh installs it)" >&2
  exit 1
fi
cmake -S . -B build-lint-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF >/dev/null
python3 - "$PWD/build-lint-win32" <<'PY'
import json, os, sys
build = sys.argv[1]
with open(os.path.join(build, "compile_commands.json")) as f:
    db = json.load(f)
for entry in db:
    if "command" in entry:
        entry["command"] = entry["command"].replace(" -fno-keep-inline-dllexport", "")
    if "arguments" in entry:
        entry["arguments"] = [a for a in entry["arguments"] if a != "-fno-keep-inline-dllexport"]
os.makedirs(os.path.join(build, "tidy"), exist_ok=True)
with open(os.path.join(build, "tidy", "compile_commands.json"), "w") as f:
    json.dump(db, f)
PY
win_args=(--extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc++)
while read -r dir; do
  win_args+=("--extra-arg=-isystem$(realpath "$dir")")
done < <(echo | "$mingw_cxx" -E -x c++ - -v 2>&1 |
           sed -n '/#include <...> search starts here:/,/End of search list./p' |
           grep '^ ' | grep -E 'c\+\+|mingw32/include$')
mapfile -t win_sources < <(git ls-files 'src/*_win32.cpp' 'src/*_winmm.cpp')
if ! printf '%s\n' "${win_sources[@]}" | xargs -P "$jobs" -n 2 clang-tidy -p build-lint-win32/tidy \
       --quiet --warnings-as-errors='*' "${win_args[@]}" >"$tidy_log" 2>&1; then
  grep -v 'warnings\? generated\.$' "$tidy_log" >&2 || true
  echo "lint: clang-tidy found problems in the Windows sources" >&2
  status=1
fi

# Python: names used but never defined, imports never used, and the like.
mapfile -t python_sources < <(git ls-files '*.py')
if [ ${#python_sources[@]} -ne 0 ] && ! pyflakes3 "${python_sources[@]}" >&2; then
  echo "lint: pyflakes found problems in the Python files" >&2
  status=1
fi
exit $status
