#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer above its own. The layers,
# lowest first:
#   core (math, log, random, clock, Scene) - geometry - shading - engines | post -
#   scene_io - frontend - cmd
# engines and post stand side by side: neither includes the other. The program's shell,
# the load driver and the frame step, may include every layer.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=([core]=0 [geometry]=1 [shading]=2 [engines]=3 [post]=3 [scene_io]=4 [frontend]=5 [cmd]=6)
declare -A shell=([src/core/scene_load.cpp]=1 [src/core/frame_step.cpp]=1)

bad=0
while IFS= read -r file; do
  layer=${file#src/}
  layer=${layer%%/*}
  if [ -z "${rank[$layer]+set}" ]; then
    echo "check_layers: $file: folder $layer has no place in the layers"
    bad=1
    continue
  fi
  [ -n "${shell[$file]+set}" ] && continue
  while IFS=: read -r line header; do
    target=${header%%/*}
    [ "$target" = "$layer" ] && continue
    if [ -z "${rank[$target]+set}" ] || [ "${rank[$target]}" -ge "${rank[$layer]}" ]; then
      echo "check_layers: $file:$line includes $header, which is not below $layer"
      bad=1
    fi
  done < <(grep -n '^#include "' "$file" | sed 's/^\([0-9]*\):#include "\([^"]*\)".*/\1:\2/')
done < <(find src -name '*.h' -o -name '*.cpp' | sort)
exit "$bad"
