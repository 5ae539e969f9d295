#!/usr/bin/env bash
# Runs orvex-render on every shipped scene under Valgrind memcheck, two frames of 64 x 64
# each, and once more loading one scene after another. Exits non-zero on any invalid read
# or write, use of uninitialised values, or memory definitely lost.
# BUILD is a build folder without sanitizers (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="$build/memcheck"
mkdir -p "$out"
small=(-c "set_scene width 64" -c "set_scene height 64")

failed=0
# NAME, then the orvex-render arguments.
check() {
  local name="$1"
  shift
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
      "$build/orvex-render" -s 1 -n 2 -o "$out/$name.bmp" "$@" >"$out/$name.log" 2>&1; then
    echo "memcheck: $name clean"
  else
    echo "memcheck: $name FAILED (log in $out/$name.log):"
    grep '^==[0-9]*==' "$out/$name.log" | head -n 60
    failed=1
  fi
}

for scene in scenes/*.orx scenes/*.obj; do check "$(basename "$scene")" "${small[@]}" "$scene"; done
check reloads -c "load scenes/showcase.orx" -c "load scenes/terrain.obj" "${small[@]}" scenes/materials.obj
exit "$failed"
