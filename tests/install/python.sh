#!/usr/bin/env bash
# The Python package installed as its users install it, offline, and finding the library and
# the tool by itself (no LD_LIBRARY_PATH, no PYTHONPATH, no TARVO_LIBRARY):
#   - `cmake --install` into a virtual environment's prefix puts the package where that
#     environment's interpreter imports it, beside the prefix's library;
#   - `pip install --no-build-isolation --no-index` (the interpreter's own setuptools) into a
#     virtual environment, with TARVO_PREFIX recording the prefix, and with --target;
#   - a package that finds no library says every place it looked.
#   python.sh BUILD_DIR SOURCE_DIR WORK_DIR PYTHON BANK
set -euo pipefail
build=$1
source=$2
work=$3
python=$4
bank=$5

rm -rf "$work"
mkdir -p "$work"
export TMP=$work TMPDIR=$work PYTHONDONTWRITEBYTECODE=1 PIP_DISABLE_PIP_VERSION_CHECK=1
unset TARVO_LIBRARY TARVO_TOOL TARVOKIT_LIBRARY PYTHONPATH LD_LIBRARY_PATH

failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failed=1
  fi
}
# What a Python program prints about the binding it imports, run outside the source tree.
probe='import sys, tarvo
b = tarvo.open(sys.argv[1])
print(tarvo.library_path, tarvo.tool_path(), len(b.presets))
b.close()'
presets=$("$build/tools/tarvo" ls "$bank" presets | grep -cE '(^|[ #0-9])[0-9]{3}:[0-9]{3} ')

# 1. cmake --install into a virtual environment.
venv=$work/venv
"$python" -m venv "$venv"
cmake --install "$build" --prefix "$venv" >"$work/install-venv.log"
got=$(cd "$work" && "$venv/bin/python" -c "$probe" "$bank" 2>&1) || true
check "cmake --install into a venv: its interpreter imports the package and finds the venv's library and tool (got '$got')" \
  test "$got" = "$venv/lib/libTARVO32.so.1 $venv/bin/tarvo $presets"

# pip builds in the directory it is given: a copy, so the source tree stays clean.
cp -r "$source/python" "$work/src"
rm -rf "$work/src/tests"

# 2. pip into a virtual environment that sees the system's setuptools, the prefix recorded.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install-prefix.log"
pipenv=$work/pipenv
"$python" -m venv --system-site-packages "$pipenv"
if TARVO_PREFIX=$prefix "$pipenv/bin/python" -m pip install -q --no-build-isolation --no-index \
  "$work/src" >"$work/pip-venv.log" 2>&1; then
  got=$(cd "$work" && "$pipenv/bin/python" -c "$probe" "$bank" 2>&1) || true
  check "pip install: the package finds the recorded prefix's library and tool (got '$got')" \
    test "$got" = "$prefix/lib/libTARVO32.so.1 $prefix/bin/tarvo $presets"
  check "pip install ships py.typed" \
    test -f "$("$pipenv/bin/python" -c 'import tarvo, os; print(os.path.dirname(tarvo.__file__))')/py.typed"
else
  cat "$work/pip-venv.log" >&2
  echo "FAILED: pip install --no-build-isolation --no-index into a venv" >&2
  failed=1
fi

# 3. pip --target, without a recorded prefix: the library beside the package is found first,
# and without one the failure lists every place looked at.
target=$work/target
cp -r "$source/python" "$work/src-target"  # a build directory of its own, without the record
rm -rf "$work/src-target/tests"
if "$python" -m pip install -q --no-build-isolation --no-index --target "$target" "$work/src-target" \
  >"$work/pip-target.log" 2>&1; then
  got=$(cd "$work" && PYTHONPATH=$target "$python" -c 'import tarvo' 2>&1) && status=0 || status=$?
  if [ "$status" -eq 0 ] && ldconfig -p | grep -q libTARVO32; then
    echo "note: a system TARVO32 is installed; the not-found message is not checked" >&2
  else
    check "no library: the error names the variable and every place (got '$got')" \
      bash -c 'case "$1" in *"set TARVO_LIBRARY"*"$2/tarvo/libTARVO32.so.1 (no such file)"*"libTARVO32.so.1 ("*) exit 0;; esac; exit 1' _ "$got" "$target"
  fi
  cp "$prefix/lib/libTARVO32.so.1" "$prefix/lib/libtarvokit.so.1" "$target/tarvo/"
  got=$(cd "$work" && PYTHONPATH=$target "$python" -c 'import tarvo; print(tarvo.library_path)' 2>&1) || true
  check "a library inside the package is found first (got '$got')" \
    test "$got" = "$target/tarvo/libTARVO32.so.1"
else
  cat "$work/pip-target.log" >&2
  echo "FAILED: pip install --target" >&2
  failed=1
fi

# 4. A wheel, built once with the interpreter's setuptools, installs offline into a virtual
# environment with neither setuptools nor wheel in it (as into any Python 3.9 or later: the
# package is pure Python).
cp -r "$source/python" "$work/src-wheel"
rm -rf "$work/src-wheel/tests"
wheelenv=$work/wheelenv
"$python" -m venv --without-pip "$wheelenv"
if TARVO_PREFIX=$prefix "$python" -m pip wheel -q --no-build-isolation --no-deps --no-index \
  -w "$work/dist" "$work/src-wheel" >"$work/pip-wheel.log" 2>&1; then
  wheel=$(ls "$work"/dist/tarvo-*-py3-none-any.whl)
  # The environment has no pip of its own either: the system's pip installs into it.
  if "$python" -m pip --python "$wheelenv/bin/python" install -q --no-index "$wheel" \
    >"$work/pip-wheel-install.log" 2>&1; then
    got=$(cd "$work" && "$wheelenv/bin/python" -c "$probe" "$bank" 2>&1) || true
    check "the wheel: the package finds the recorded prefix's library and tool (got '$got')" \
      test "$got" = "$prefix/lib/libTARVO32.so.1 $prefix/bin/tarvo $presets"
  else
    cat "$work/pip-wheel-install.log" >&2
    echo "FAILED: installing the wheel" >&2
    failed=1
  fi
else
  cat "$work/pip-wheel.log" >&2
  echo "FAILED: pip wheel --no-build-isolation --no-index" >&2
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "python install: every check passed"
