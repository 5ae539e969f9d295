#!/usr/bin/env bash
# Prints how many milliseconds orvex takes from an Escape key press to its exit, on the
# showcase at 2560 x 1920 with one thread: with the engine normal the key comes during a
# frame of several seconds; with null nothing is rendered, which leaves what the exit
# itself costs at that frame size (showing the frame, freeing, closing the window).
# Runs its own Xvfb; prints nothing and fails when Xvfb or xdotool is missing.
#
#   bench/window_answer.sh ORVEX_BINARY normal|null
set -euo pipefail
orvex=$(realpath "${1:?usage: window_answer.sh ORVEX_BINARY normal|null}")
engine=${2:?usage: window_answer.sh ORVEX_BINARY normal|null}
repo=$(cd "$(dirname "$0")/.." && pwd)
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 1

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sed "s/^\twidth 640$/\twidth 2560/; s/^\theight 480$/\theight 1920/; s/^\tparse engine normal$/\tparse engine $engine/" \
  "$repo/scenes/showcase.orx" >"$work/showcase.orx"

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 704x544x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 number <"$work/display"
export DISPLAY=:$number

(cd "$work" && OMP_NUM_THREADS=1 exec "$orvex" showcase.orx >/dev/null 2>&1) &
program=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^orvex - showcase\.orx$' >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool mousemove 5 5
sleep 1  # well into the first frame
xdotool key Escape
pressed=$(date +%s%N)
wait "$program"
echo $((($(date +%s%N) - pressed) / 1000000))
