#!/usr/bin/env bash
# Renders a camera orbit of a scene as numbered PNG frames, one seeded orvex-render
# process per frame, under GNU parallel: one job per core by default, and with
# --sshlogin the jobs spread over other machines (each needs orvex-render and the scene
# at the same absolute paths; the frames come back here).
#
#   scripts/render_orbit.sh [options] SCENE [-- PARALLEL_OPTIONS...]
#
#   -n N           frames (default 100): frame_0000.png, frame_0001.png, ...
#   -o DIR         folder for the frames (default orbit/)
#   --look X,Y,Z   the point looked at and circled (default 0,0,0)
#   --radius R     the circle's radius around the vertical through it (default 10)
#   --height H     the camera's height above it (default 4)
#   --seed S       every frame's seed (default 1): a frame repeats byte for byte
#   --threads T    OpenMP threads of each process (default 1: the jobs fill the cores)
#   --render PATH  the orvex-render to run (default build/orvex-render)
#   after --        options for parallel, e.g. -j 8, --sshlogin 8/host1,8/host2, --bar
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

frames=100 out=orbit look=0,0,0 radius=10 height=4 seed=1 threads=1
render=$repo/build/orvex-render
usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
scene=
while [ $# -gt 0 ]; do
  case "$1" in
    -n) frames=${2:?}; shift ;;
    -o) out=${2:?}; shift ;;
    --look) look=${2:?}; shift ;;
    --radius) radius=${2:?}; shift ;;
    --height) height=${2:?}; shift ;;
    --seed) seed=${2:?}; shift ;;
    --threads) threads=${2:?}; shift ;;
    --render) render=${2:?}; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) [ -z "$scene" ] || usage; scene=$1 ;;
  esac
  shift
done
[ -n "$scene" ] || usage
command -v parallel >/dev/null || { echo "render_orbit.sh: GNU parallel is missing (scripts/setup.sh installs it)" >&2; exit 1; }
[ -x "$render" ] || { echo "render_orbit.sh: $render is not built (bash scripts/setup.sh)" >&2; exit 1; }
[ -r "$scene" ] || { echo "render_orbit.sh: cannot read $scene" >&2; exit 1; }
scene=$(cd "$(dirname "$scene")" && pwd)/$(basename "$scene")
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")
mkdir -p "$out"
cd "$out"

# One line per frame: its number and the camera position, a turn of the circle in all.
positions() {
  awk -v n="$frames" -v look="$look" -v r="$radius" -v h="$height" 'BEGIN {
    split(look, c, ",")
    for (i = 0; i < n; i++) {
      a = 2 * 3.14159265358979 * i / n
      printf "%04d\t%.6g,%.6g,%.6g\n", i, c[1] + r * sin(a), c[2] + h, c[3] - r * cos(a)
    }
  }'
}

# Frames rendered on other machines are fetched and removed there.
remote=()
for a in "$@"; do
  case "$a" in -S* | --sshlogin* | --slf* | --sshloginfile*) remote=(--return 'frame_{1}.png' --cleanup) ;; esac
done
export OMP_NUM_THREADS=$threads
positions | parallel --colsep '\t' --halt now,fail=1 --env OMP_NUM_THREADS "${remote[@]}" \
  "$@" -q "$render" --quiet -s "$seed" -c "set_camera look $look" -c 'set_camera pos {2}' -o 'frame_{1}.png' "$scene" \
  >/dev/null  # the load's messages
