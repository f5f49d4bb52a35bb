#!/usr/bin/env bash
# Fuzzes the whole path a user's files take (layer, table, field list, conversion) under
# AddressSanitizer and UndefinedBehaviorSanitizer: builds the libFuzzer targets with clang into
# build-fuzz, makes the seed corpus from our own fixture writer, and runs every target for
# SECONDS (default 60) side by side. Fails when any target finds a crash, a leak, a timeout or
# a broken promise; the input that did it is kept in build-fuzz/artifacts/.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
targets=(fuzz_layer fuzz_table fuzz_convert fuzz_encoding fuzz_legend)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON \
  -DVANTREL_SANITIZE=ON -DVANTREL_GUI=OFF -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" make_seeds

rm -rf "$build/seeds" "$build/seeds-encoding" "$build/seeds-legend"
"$build/fuzz/make_seeds" "$build/seeds"
# The encoding names and the legend's columns are inputs of their own.
"$build/fuzz/make_seeds" "$build/seeds-encoding" encoding
"$build/fuzz/make_seeds" "$build/seeds-legend" legend
mkdir -p "$build/artifacts" "$build/logs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  seeds=$build/seeds
  [[ -d $build/seeds-${target#fuzz_} ]] && seeds=$build/seeds-${target#fuzz_}
  "$build/fuzz/$target" "$build/corpus/$target" "$seeds" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=16384 \
    -dict=fuzz/shapefile.dict -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
    echo "$target: clean after ${runs:-?} runs in ${seconds}s"
  else
    failed=1
    echo "$target: FOUND A FAULT; log $build/logs/$target.log, input in $build/artifacts/" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|==vantrel-fuzz==)|runtime error' "$build/logs/$target.log" | head -5 >&2 || true
  fi
done
exit "$failed"
