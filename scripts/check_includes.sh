#!/usr/bin/env bash
# Checks that includes run one way through the library's layers, lowest first:
#   platform < model < engine < fileio, samples < writer < edit < modview < xbank < device
# A file under src/<folder>/ may include headers of its own folder and of lower layers only;
# fileio and samples stand side by side and do not include each other. The public headers
# under include/ include only public headers. The companion library (kit/) is a host of the
# engine: it includes its own headers and public ones, never a layer's. tools/, tests/, bench/
# and fuzz/ may include anything. Folders of the order that do not exist yet are simply absent; a folder under src/
# that the order does not name fails, so that a new subsystem is given its place here.
set -euo pipefail
cd "$(dirname "$0")/.."

layers="platform:0 model:1 engine:2 fileio:3 samples:3 writer:4 edit:5 modview:6 xbank:7 device:8"

shopt -s nullglob globstar
status=0
for dir in src/*/; do
  folder=${dir#src/}
  folder=${folder%/}
  case " $layers " in
    *" $folder:"*) ;;
    *)
      echo "includes: src/$folder/ has no place in the layer order of scripts/check_includes.sh" >&2
      status=1
      ;;
  esac
done

files=(src/**/*.h src/**/*.cpp src/**/*.c include/**/*.h kit/**/*.h kit/**/*.cpp)
if [ ${#files[@]} -ne 0 ]; then
  awk -v layers="$layers" '
    BEGIN {
      n = split(layers, pairs, " ")
      for (i = 1; i <= n; ++i) { split(pairs[i], kv, ":"); rank[kv[1]] = kv[2] }
      bad = 0
    }
    FNR == 1 {
      split(FILENAME, parts, "/")
      top = parts[1]; own = parts[2]
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      target = $0
      sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      if (top == "include") {
        if (target != "tarvo.h" && target !~ /^tarvo\//) {
          printf "includes: %s:%d: public header includes the internal \"%s\"\n", FILENAME, FNR, target > "/dev/stderr"
          bad = 1
        }
        next
      }
      if (index(target, "/") == 0) next          # a header beside the file
      split(target, t, "/"); to = t[1]
      if (!(to in rank)) next                     # public headers (tarvo/...) and the like
      if (top == "kit") {
        printf "includes: %s:%d: kit/ is a host of TARVO32 and may not include \"%s\"\n", FILENAME, FNR, target > "/dev/stderr"
        bad = 1
        next
      }
      if (to == own) next
      if (!(own in rank)) next                    # reported above as a folder without a place
      if (rank[to] >= rank[own]) {
        printf "includes: %s:%d: %s/ may not include \"%s\" (%s is not below %s)\n",
               FILENAME, FNR, own, target, to, own > "/dev/stderr"
        bad = 1
      }
    }
    END { exit bad }
  ' "${files[@]}" || status=1
fi
exit $status
