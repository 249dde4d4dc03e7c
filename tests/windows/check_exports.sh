#!/usr/bin/env bash
# The DLL's export table holds exactly the names of src/exports.list (the operations and the
# data symbol TarvoEngine), undecorated: no name missing, none extra.
#   check_exports.sh OBJDUMP TARVO32.dll exports.list
set -euo pipefail
objdump=$1
dll=$2
list=$3
exported=$("$objdump" -p "$dll" | awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
  on && /^\t\[ *[0-9]+\]/ {print $NF; next} on && !/^\t/ {on = 0}' | sort)
# Names to export; "=NAME" lines give the order of TarvoEngine's table, not exports.
listed=$(grep -vE '^[[:space:]]*(#|=|$)' "$list" | tr -d ' \t\r' | sort)
if [ -z "$exported" ]; then
  echo "no export table found in $dll" >&2
  exit 1
fi
missing=$(comm -13 <(echo "$exported") <(echo "$listed"))
extra=$(comm -23 <(echo "$exported") <(echo "$listed"))
if [ -n "$missing" ] || [ -n "$extra" ]; then
  [ -z "$missing" ] || printf 'missing from the DLL: %s\n' $missing >&2
  [ -z "$extra" ] || printf 'exported but not listed: %s\n' $extra >&2
  exit 1
fi
echo "$(echo "$listed" | wc -l) names exported, exactly the list"
