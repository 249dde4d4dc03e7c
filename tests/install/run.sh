#!/usr/bin/env bash
# Installs the built project into a fresh prefix and uses it the way a packager and an outside
# host do: the files are where a distribution expects them, the library carries its SONAME, the
# version agrees everywhere, and two outside projects (one by find_package, one by a plain
# compiler command with pkg-config) build against the prefix and run on a real bank.
#   run.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION BANK
set -euo pipefail
build=$1
source=$2
work=$3
version=$4
bank=$5
major=${version%%.*}

rm -rf "$work"
mkdir -p "$work"
export TMP=$work TMPDIR=$work
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failed=1
  fi
}

libdir=$(dirname "$(find "$prefix" -name "libTARVO32.so.$version" | head -n 1)")
check "library libTARVO32.so.$version installed" test -f "$libdir/libTARVO32.so.$version"
check "SONAME link libTARVO32.so.$major" test -L "$libdir/libTARVO32.so.$major"
check "development link libTARVO32.so" test -L "$libdir/libTARVO32.so"
soname=$(readelf -d "$libdir/libTARVO32.so.$version" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
check "SONAME is libTARVO32.so.$major (got '$soname')" test "$soname" = "libTARVO32.so.$major"
check "companion library libtarvokit.so.$version installed" test -f "$libdir/libtarvokit.so.$version"
check "development link libtarvokit.so" test -L "$libdir/libtarvokit.so"
kit_soname=$(readelf -d "$libdir/libtarvokit.so.$version" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
check "SONAME is libtarvokit.so.$major (got '$kit_soname')" test "$kit_soname" = "libtarvokit.so.$major"
for h in "$source"/include/tarvo/*.h; do
  check "header tarvo/$(basename "$h")" test -f "$prefix/include/tarvo/$(basename "$h")"
done
check "header tarvo.h" test -f "$prefix/include/tarvo.h"
check "header tarvo/version.h" grep -q "#define TARVO_VERSION \"$version\"" "$prefix/include/tarvo/version.h"
check "tool" test -x "$prefix/bin/tarvo"
check "man page" test -s "$prefix/share/man/man1/tarvo.1"
check "man page has every command" grep -q '^\.SS extract' "$prefix/share/man/man1/tarvo.1"
completion=$prefix/share/bash-completion/completions/tarvo
check "bash completion" test -s "$completion"
check "licence" grep -q "MIT License" "$prefix/share/doc/tarvo/LICENSE"
check "CMake package" test -f "$libdir/cmake/Tarvo/TarvoConfig.cmake"
check "pkg-config file" test -f "$libdir/pkgconfig/tarvo.pc"
check "pkg-config file of tarvokit" test -f "$libdir/pkgconfig/tarvokit.pc"
check "CMake package has Tarvo::tarvokit" grep -q "Tarvo::tarvokit" "$libdir/cmake/Tarvo/TarvoTargets.cmake"
for m in KORVA32 zorman32 q5530man; do
  check "substitute manager $m.so beside the library" test -f "$libdir/tarvo/$m.so"
done

# The installed tool runs from its prefix without help and reports the one version.
tool_version=$("$prefix/bin/tarvo" --version)
check "tarvo --version is 'tarvo $version' (got '$tool_version')" test "$tool_version" = "tarvo $version"
check "tarvo ls on the bank" "$prefix/bin/tarvo" ls "$bank" presets >"$work/tool-presets.txt"

# Completion, as bash asks for it: commands, a command's options, an option's values.
complete_words() {  # complete_words WORD... -> the candidates for the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tarvo;
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | tr '\n' ' '
}
got=$(complete_words tarvo s)
# Every command the help lists that starts with s, whatever commands join later.
want=$("$prefix/bin/tarvo" --help | awk '/^  [a-z]/ {print $1}' | grep '^s' | sort | tr '\n' ' ')
check "completion of 'tarvo s' lists save, set-info, show (got '$got')" \
  bash -c 'case " $1" in *" save "*" set-info "*" show "*) exit 0;; esac; exit 1' _ "$got"
check "completion of 'tarvo s' is what the help lists (got '$got', help '$want')" test "$got" = "$want"
got=$(complete_words tarvo save a.sf2 --)
check "completion of 'tarvo save a.sf2 --' (got '$got')" test "$got" = "--backup --force --help --no-backup --version "
got=$(complete_words tarvo save a.sf2 --version 2.0)
check "completion of 'tarvo save --version 2.0' (got '$got')" test "$got" = "2.00 2.01 2.04 "
mkdir -p "$work/empty"
got=$(cd "$work/empty" && complete_words tarvo ls x.sf2 pre)
check "completion of 'tarvo ls x.sf2 pre' (got '$got')" test "$got" = "presets "
got=$(cd "$work/empty" && complete_words tarvo set-gen x.sf2 instrument Piano attackV)
check "completion of a generator name (got '$got')" test "$got" = "attackVolEnv "
got=$(cd "$work/empty" && complete_words tarvo del-gen x.sf2 preset 0:0 --global release)
check "completion of del-gen's generator (got '$got')" test "$got" = "releaseModEnv releaseVolEnv "

expect_run() {  # expect_run NAME PROGRAM: runs the host on the bank and checks what it prints
  local name=$1 program=$2
  local out=$work/$name.txt
  if ! "$program" "$bank" "$work/$name-copy.sf2" >"$out"; then
    echo "FAILED: $name host did not run" >&2
    failed=1
    return
  fi
  check "$name host: version line" test "$(head -n 1 "$out")" = "version $version"
  local listed
  listed=$(grep -cE '^[0-9]{3}:[0-9]{3} ' "$out" || true)
  check "$name host lists every preset ($listed listed)" \
    test "$listed" -eq "$(grep -cE '(^|[ #0-9])[0-9]{3}:[0-9]{3} ' "$work/tool-presets.txt")"
  check "$name host: the copy holds them all" grep -qx "copy: $listed presets" "$out"
  check "$name host: the copy is a bank" "$prefix/bin/tarvo" info "$work/$name-copy.sf2" >/dev/null
}

# Outside project 1: CMake, find_package(Tarvo).
if cmake -S "$source/tests/install/host" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/host-cmake.log" 2>&1 &&
  cmake --build "$work/host-cmake" >>"$work/host-cmake.log" 2>&1; then
  expect_run cmake "$work/host-cmake/host"
else
  cat "$work/host-cmake.log" >&2
  echo "FAILED: the find_package project does not build" >&2
  failed=1
fi

# Outside project 2: one compiler command with pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
pc_version=$(pkg-config --modversion tarvo)
check "pkg-config version $version (got '$pc_version')" test "$pc_version" = "$version"
kit_libs=$(pkg-config --libs tarvokit)
check "pkg-config tarvokit links both libraries (got '$kit_libs')" \
  bash -c 'case " $1 " in *" -ltarvokit "*"-lTARVO32 "*) exit 0;; esac; exit 1' _ "$kit_libs"
# shellcheck disable=SC2046
if cc -std=c99 -Wall -Wextra -Werror -o "$work/host-pc" "$source/tests/install/host/host.c" \
  $(pkg-config --cflags --libs tarvo); then
  LD_LIBRARY_PATH=$libdir expect_run pkg-config "$work/host-pc"
else
  echo "FAILED: the pkg-config compile" >&2
  failed=1
fi

# The Python binding of the prefix finds the library of the same prefix by itself.
py_lib=$(env -u TARVO_LIBRARY PYTHONPATH="$prefix/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
  python3 -c 'import tarvo, sys; b = tarvo.open(sys.argv[1]); print(tarvo.library_path, len(b.presets)); b.close()' "$bank")
check "installed binding loads the prefix's library (got '$py_lib')" \
  test "$py_lib" = "$(cd "$libdir" && pwd)/libTARVO32.so.$major $(grep -cE '(^|[ #0-9])[0-9]{3}:[0-9]{3} ' "$work/tool-presets.txt")"

# ... and runs the tool of the same prefix for the tree commands.
py_tool=$(env -u TARVO_LIBRARY -u TARVO_TOOL PYTHONPATH="$prefix/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
  python3 -c 'import tarvo; print(tarvo.tool_path())')
check "installed binding runs the prefix's tool (got '$py_tool')" \
  test "$py_tool" = "$(cd "$prefix/bin" && pwd)/tarvo"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "install: every check passed"
