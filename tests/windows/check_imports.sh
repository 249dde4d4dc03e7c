#!/usr/bin/env bash
# TARVO32.dll needs nothing beside it: it imports only from DLLs that every Windows has (the
# C and C++ runtimes are linked into it).
#   check_imports.sh OBJDUMP TARVO32.dll
set -euo pipefail
imports=$("$1" -p "$2" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports: $(echo $imports)"
bad=$(echo "$imports" | grep -vxE 'kernel32\.dll|msvcrt\.dll|user32\.dll|advapi32\.dll|winmm\.dll' || true)
if [ -n "$bad" ]; then
  echo "TARVO32.dll needs libraries that Windows does not have: $(echo $bad)" >&2
  exit 1
fi
