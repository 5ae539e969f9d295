#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite; exits non-zero on any failure:
#   1. no include under src/ points up the layers (scripts/check_layers.sh);
#   2. the Release build (build/) and its suite;
#   3. the AddressSanitizer and UndefinedBehaviorSanitizer build (build-asan/) and its suite;
#   4. orvex-render on every shipped scene under Valgrind memcheck;
#   5. every fuzz target for 20 s (build-fuzz/), a smoke run.
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"

bash scripts/check_layers.sh
bash scripts/setup.sh
(cd build && ctest --output-on-failure -j "$jobs")

# Asserts stay on here (no NDEBUG). Any report ends the test that made it.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DORVEX_SANITIZE=address,undefined -DORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
(cd build-asan &&
  ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

bash scripts/memcheck.sh build
bash scripts/fuzz.sh 20
echo "test.sh: 5 passed, 0 failed"
