#!/usr/bin/env bash
# Prints which folders of src/ each folder includes, and fails when one
# includes a folder above it in the layers of scripts/layers.txt:
# platform <- textfile <- filing <- app.
. "$(dirname "$0")/lib.sh"
mapfile -t layers < <(awk '!/^#/ && NF { for (i = 2; i <= NF; i++) print $i }' \
  scripts/layers.txt | sed 's|/.*||' | awk '!seen[$0]++')
cd src
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  layer=${layers[i]}
  used=$(grep -rhoE '^#include "[a-z]+/' "$layer" | sed 's/#include "//; s/\///' |
    sort -u | grep -vx "$layer" | tr '\n' ' ' || true)
  echo "$layer -> ${used:-(nothing)}"
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    if [[ " $used " == *" ${layers[j]} "* ]]; then
      echo "$me: $layer includes ${layers[j]}, a layer above it" >&2
      status=1
    fi
  done
done
# Every folder of src/ is a layer.
for folder in */; do
  [[ " ${layers[*]} " == *" ${folder%/} "* ]] ||
    { echo "$me: src/$folder is in no layer of scripts/layers.txt" >&2; status=1; }
done
exit "$status"
