#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the concurrent record
# lookups under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {  # name, cmake options...
  local dir="build-test/$1"; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== tests"
run_suite normal
echo "== tests under ASan+UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite asan -DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF
echo "== concurrent lookups under TSan"
TSAN_OPTIONS=halt_on_error=1 \
  run_suite tsan -DVANTREL_TSAN=ON -DVANTREL_GUI=OFF -DVANTREL_BENCH=OFF
