#!/usr/bin/env bash
# Holds the core to its layers as the build does: compiles one include of each layer's
# header from each layer, with that layer's own include folder only, and expects it to
# build where the header's layer is the same or below, and to fail as "No such file"
# where it is above. A header that fails for any other reason fails the check.
# Usage: check-layers.sh COMPILER INCLUDE_ROOT LAYER:HEADER... (lowest layer first)
set -uo pipefail

compiler="$1" root="$2"
shift 2
layers=("$@")
failures=0
for i in "${!layers[@]}"; do
  from="${layers[$i]%%:*}"
  for j in "${!layers[@]}"; do
    header="${layers[$j]#*:}"
    output="$(printf '#include "%s"\n' "$header" |
      "$compiler" -std=c++20 -fsyntax-only -x c++ -I "$root/$from" - 2>&1)"
    status=$?
    if ((j <= i)); then
      if ((status != 0)); then
        echo "FAIL: $from cannot include $header, which is at or below it:"
        echo "$output"
        failures=$((failures + 1))
      fi
    elif ((status == 0)) || [[ "$output" != *"$header: No such file or directory"* ]]; then
      echo "FAIL: $from includes $header, which is above it, and the compiler said:"
      echo "${output:-nothing}"
      failures=$((failures + 1))
    else
      echo "ok: $from cannot reach $header"
    fi
  done
done
exit $((failures > 0))
