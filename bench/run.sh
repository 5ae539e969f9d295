#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs orvex, Embree and POV-Ray side by side, then
# prints one table: per figure the median of each over the rounds and their ratio.
#
#   bench/run.sh [--quick] [--rounds N]
#
#   --quick     smoke run: the 10k mesh and r1 only, one round, short timings
#   --rounds N  rounds of orvex, Embree and POV-Ray in alternation (default 5)
#
# Embree (libembree-dev), POV-Ray (povray) and OpenCV's imgproc (libopencv-imgproc-dev,
# for the post filters' comparison) are installed with apt-get when missing; orvex itself
# needs none of them. The build goes to build-bench/ (ORVEX_BENCH_BUILD names
# another folder), the meshes to its meshes/, the raw results and the table to its
# bench-results/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVEX_BENCH_BUILD:-$repo/build-bench}
rounds=5
quick=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; rounds=1 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
  shift
done

packages=(libbenchmark-dev libembree-dev povray libopencv-imgproc-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run.sh: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if ! { "${as_root[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >/dev/null; then
    echo "run.sh: could not install ${missing[*]}; going on with what is there"
  fi
fi

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_BENCH=ON >/dev/null
targets=(make_mesh orvex_bench orvex)
# The targets CMake configured (Ninja's help lists only some of them).
grep -q '^build embree_bench:' "$build/build.ninja" && targets+=(embree_bench)
grep -q '^build post_bench:' "$build/build.ninja" && targets+=(post_bench)
cmake --build "$build" --target "${targets[@]}"

# The meshes bench/bench_scene.h names: label and requested triangle count.
meshes=(10k:10000 100k:100000 1M:1000000)
[ "$quick" -eq 1 ] && meshes=(10k:10000)
mkdir -p "$build/meshes"
for m in "${meshes[@]}"; do
  file="$build/meshes/sphere_${m%%:*}.obj"
  [ -s "$file" ] || "$build/make_mesh" "${m##*:}" "$file"
done
# The 100k mesh again with vertex normals, texture coordinates and a diffuse map.
shaded="$build/meshes/sphere_100k_shaded.obj"
[ "$quick" -eq 1 ] || [ -s "$shaded" ] || "$build/make_mesh" 100000 "$shaded" shaded
# The big mesh, for the figures of opening a big model. orvex's load of it peaks near 7 GB,
# and the Embree figures load it through orvex as well: without 12 GB free its rows are
# skipped (the file is removed, so that no figure runs out of memory on it).
big="$build/meshes/sphere_10M.obj"
big_note=""
if [ "$quick" -eq 1 ]; then
  big_note="(--quick: no 10M mesh figures)"
else
  available_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
  if [ "$available_gb" -ge 12 ]; then
    [ -s "$big" ] || "$build/make_mesh" 10000000 "$big"
  else
    big_note="(the 10M mesh skipped: ${available_gb} GB of memory available, 12 GB needed)"
    echo "run.sh: $big_note" >&2
    rm -f "$big"
  fi
fi

threads=$(nproc)
bench_args=(--mesh_dir="$build/meshes" --r1="$repo/bench/r1.orx" --benchmark_format=json)
# Figures that run in a process of their own, after the others: the first build of a
# process, and the big mesh's memory, which heap memory freed by earlier figures would hide.
own_process=(first_build big)
main_filter=(--benchmark_filter='-^(first_build|big)/')
if [ "$quick" -eq 1 ]; then
  own_process=()
  main_filter=(--benchmark_filter='/10k/|^r1/')
  bench_args+=(--benchmark_min_time=0.1)
fi
pov_scene="$repo/bench/r1.pov"
have_embree=0; [ -x "$build/embree_bench" ] && have_embree=1
have_pov=0; command -v povray >/dev/null && have_pov=1
have_post=0; [ -x "$build/post_bench" ] && have_post=1
have_window=0; command -v Xvfb >/dev/null && command -v xdotool >/dev/null && have_window=1

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results/pov"
cp "$pov_scene" "$results/pov/r1.pov"
pov_command() { echo "povray r1.pov +W512 +H512 -A +WT$1 -D"; }

# Other processes take cores from the all-thread figures: the load average tells.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 1; r <= rounds; r++)); do
  echo "run.sh: round $r of $rounds: orvex" >&2
  "$build/orvex_bench" "${bench_args[@]}" "${main_filter[@]}" >"$results/orvex_$r.json"
  for f in "${own_process[@]}"; do
    "$build/orvex_bench" "${bench_args[@]}" --benchmark_filter="^$f/" >"$results/orvex_${f}_$r.json"
  done
  if [ "$have_embree" -eq 1 ]; then
    echo "run.sh: round $r of $rounds: Embree" >&2
    "$build/embree_bench" "${bench_args[@]}" "${main_filter[@]}" >"$results/embree_$r.json"
    for f in "${own_process[@]}"; do
      "$build/embree_bench" "${bench_args[@]}" --benchmark_filter="^$f/" >"$results/embree_${f}_$r.json"
    done
  fi
  if [ "$have_pov" -eq 1 ]; then
    echo "run.sh: round $r of $rounds: POV-Ray" >&2
    for t in 1 "$threads"; do
      # POV-Ray reports its own trace time: "Trace Time: ... (0.047 seconds)".
      (cd "$results/pov" && $(pov_command "$t") >"$results/pov/log_${t}_$r.txt" 2>&1) || true
      sed -n 's/.*Trace Time:.*(\([0-9.]*\) seconds).*/\1/p' "$results/pov/log_${t}_$r.txt" \
        >"$results/pov_${t}_$r.txt"
    done
  fi
  if [ "$have_window" -eq 1 ]; then
    echo "run.sh: round $r of $rounds: Escape in the window" >&2
    for e in normal null; do
      bash "$repo/bench/window_answer.sh" "$build/orvex" "$e" >"$results/window_${e}_$r.txt" || true
    done
  fi
  if [ "$have_post" -eq 1 ]; then
    echo "run.sh: round $r of $rounds: post filters" >&2
    post_args=(--r1="$repo/bench/r1.orx" --benchmark_format=json)
    [ "$quick" -eq 1 ] && post_args+=(--benchmark_min_time=0.05)
    "$build/post_bench" "${post_args[@]}" >"$results/post_$r.json"
  fi
done

{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "threads: $threads"
  echo "load average (1, 5, 15 min): $load_before before the rounds, $(cut -d' ' -f1-3 /proc/loadavg) after"
  echo "rounds: $rounds (orvex, Embree and POV-Ray in alternation; medians)"
  echo "commands:"
  echo "    bench/run.sh$([ "$quick" -eq 1 ] && echo ' --quick') --rounds $rounds"
  echo "    $build/orvex_bench ${bench_args[*]} ${main_filter[*]}"
  for f in "${own_process[@]}"; do
    echo "    $build/orvex_bench ${bench_args[*]} --benchmark_filter=^$f/ (a process of its own)"
  done
  if [ "$have_embree" -eq 1 ]; then
    echo "    $build/embree_bench ${bench_args[*]} ${main_filter[*]}"
    for f in "${own_process[@]}"; do
      echo "    $build/embree_bench ${bench_args[*]} --benchmark_filter=^$f/ (a process of its own)"
    done
  fi
  if [ "$have_pov" -eq 1 ]; then
    for t in 1 "$threads"; do echo "    (in a folder with a copy of bench/r1.pov) $(pov_command "$t")"; done
  fi
  [ "$have_window" -eq 1 ] && echo "    bench/window_answer.sh $build/orvex normal (and null)"
  [ -z "$big_note" ] || echo "$big_note"
  [ "$have_window" -eq 1 ] || echo "(Xvfb or xdotool not found: no window figure)"
  [ "$have_embree" -eq 1 ] || echo "(Embree 3 not found: no Embree figures)"
  [ "$have_pov" -eq 1 ] || echo "(POV-Ray not found: no POV-Ray figures)"
  [ "$have_post" -eq 1 ] && echo "    $build/post_bench --r1=$repo/bench/r1.orx --benchmark_format=json"
  [ "$have_post" -eq 1 ] || echo "(OpenCV imgproc not found: no post filter figures)"
  echo
  python3 "$repo/bench/summarize.py" "$results" "$threads"
  if [ "$have_post" -eq 1 ]; then
    echo
    echo "Post filters (medians over the rounds):"
    echo
    python3 "$repo/bench/post_summary.py" "$results"/post_*.json
  fi
} | tee "$results/summary.md"
