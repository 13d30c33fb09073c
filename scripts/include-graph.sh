#!/usr/bin/env bash
# Prints which layers of src/ each layer includes, and fails when one
# includes a layer above it: platform <- textfile <- filing <- app.
set -euo pipefail
cd "$(dirname "$0")/../src"
layers=(platform textfile filing app)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  layer=${layers[i]}
  used=$(grep -rhoE '^#include "[a-z]+/' "$layer" | sed 's/#include "//; s/\///' |
    sort -u | grep -vx "$layer" | tr '\n' ' ' || true)
  echo "$layer -> ${used:-(nothing)}"
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    if [[ " $used " == *" ${layers[j]} "* ]]; then
      echo "include-graph.sh: $layer includes ${layers[j]}, a layer above it" >&2
      status=1
    fi
  done
done
exit "$status"
