#!/usr/bin/env bash
# Sets up and builds orvex, then opens SCENE (default: the showcase) in a window.
# Without a display, renders the scene into a PNG instead and prints its path.
set -euo pipefail
scene=""
[ $# -gt 0 ] && scene="$(realpath -m -- "$1")"
cd "$(dirname "$0")"
bash scripts/setup.sh
scene="${scene:-scenes/showcase.orx}"
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set), rendering $scene into a PNG instead"
  out="$PWD/build/$(basename "${scene%.*}").png"
  log="build/orvex-render.log"
  if ! build/orvex-render -o "$out" "$scene" >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  echo "$out"
  exit 0
fi
exec build/orvex "$scene"
