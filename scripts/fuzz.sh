#!/usr/bin/env bash
#   scripts/fuzz.sh [SECONDS [TARGET...]]
# Builds the libFuzzer targets (clang, into build-fuzz/) and runs each of them (or the
# TARGETs named) for SECONDS (default 60), all at once, one process each. Prints the
# executions, the rate and the findings of every target; exits non-zero when any target
# found something.
#
# Working corpora live in build-fuzz/corpus/TARGET and grow from run to run. They are
# seeded from fuzz/seeds/TARGET, the shipped scenes and the kept regression inputs.
# Findings of the latest run are in build-fuzz/findings/TARGET/ (each run starts that
# folder afresh): reproduce one with
#   build-fuzz/fuzz/TARGET FILE
# and keep it under tests/fixtures/regressions/TARGET/ once its cause is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=(scene_file_fuzz obj_mtl_fuzz command_fuzz value_readers_fuzz texture_file_fuzz)
[ $# -gt 1 ] && targets=("${@:2}")
build="$PWD/build-fuzz"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DORVEX_FUZZ=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF >/dev/null
fi
if ! cmake --build "$build" --target "${targets[@]}" >"$build/build.log" 2>&1; then
  tail -n 30 "$build/build.log"
  echo "fuzz: the build failed (log in $build/build.log)"
  exit 1
fi

# The OBJ target's input is an OBJ text, a "--mtl--" line and the library text; its
# library is always model.mtl. Large shipped models are cut to their first lines.
obj_seed() {
  local obj="$1" out="$2" mtl
  mtl="$(sed -n '/^mtllib/{s/^mtllib[[:space:]]*//;s/\r$//;p;q}' "$obj")"
  {
    sed -n '1,400{s/^mtllib.*/mtllib model.mtl/;p}' "$obj"
    if [ -n "$mtl" ] && [ -f "$(dirname "$obj")/$mtl" ]; then
      printf -- '--mtl--\n'
      cat "$(dirname "$obj")/$mtl"
    fi
  } >"$out"
}

seed_corpus() {
  local target="$1" name="${1%_fuzz}" corpus="$build/corpus/$1" f
  mkdir -p "$corpus"
  cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  cp -n tests/fixtures/regressions/"$name"/* "$corpus"/ 2>/dev/null || true
  case "$name" in
    scene_file) for f in scenes/*.orx; do cp -n "$f" "$corpus/shipped_$(basename "$f")"; done ;;
    obj_mtl) for f in scenes/*.obj; do obj_seed "$f" "$corpus/shipped_$(basename "$f")"; done ;;
  esac
}

# One target for the time given; the summary line goes to build-fuzz/logs/TARGET.summary.
run_target() {
  local target="$1" log="$build/logs/$1.log" findings="$build/findings/$1"
  rm -rf "$findings"
  mkdir -p "$findings"
  local status=0
  # -close_fd_mask=3 silences the readers' own messages; libFuzzer and the sanitizers
  # keep their report stream.
  "$build/fuzz/$target" "$build/corpus/$target" -dict="$PWD/fuzz/orvex.dict" -max_total_time="$seconds" \
    -max_len=65536 -timeout=20 -rss_limit_mb=3072 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  local runs rate found slow
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  # Crashes, leaks, timeouts and out-of-memory inputs are findings; inputs slower than
  # 10 s (libFuzzer's slow units) are listed but fail nothing.
  found="$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)"
  slow="$(find "$findings" -type f -name 'slow-unit-*' | wc -l)"
  printf '%-20s %6ss  %10s executions  %7s exec/s  %s slow  %s finding(s)  exit %s\n' \
    "$target" "$seconds" "${runs:-?}" "${rate:-?}" "$slow" "$found" "$status" >"$build/logs/$target.summary"
}

mkdir -p "$build/logs"
for t in "${targets[@]}"; do seed_corpus "$t"; done
pids=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p"; done

failed=0
for t in "${targets[@]}"; do
  cat "$build/logs/$t.summary"
  if ! grep -q ' 0 finding(s)  exit 0$' "$build/logs/$t.summary"; then
    failed=1
    echo "fuzz: $t found a fault; its report is in $build/logs/$t.log:"
    grep -m 1 -A 12 -E '^==[0-9]+==ERROR|runtime error|ALARM|out-of-memory|deadly signal' "$build/logs/$t.log" || true
    ls "$build/findings/$t"
  fi
done
exit "$failed"
