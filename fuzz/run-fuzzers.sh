#!/bin/sh
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, ASan and UBSan) and runs each for a
# bounded time from its seed corpus under fuzz/corpus/. New inputs go to a scratch copy, so
# the committed corpus stays as it is; a crash, a leak, a broken promise of the plug-in or
# an input that runs longer than FUZZ_TIMEOUT seconds fails the run and leaves the input in
# the artifact directory.
#
#   fuzz/run-fuzzers.sh [seconds per target]   (default 30; FUZZ_BUILD_DIR, FUZZ_TIMEOUT, FUZZ_JOBS,
#   FUZZ_SEED: the random seed, 1 by default so that a run can be repeated; 0 picks one anew)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-$source_dir/build/fuzz}
timeout=${FUZZ_TIMEOUT:-20}
jobs=${FUZZ_JOBS:-8}
seed=${FUZZ_SEED:-1}
artifacts=$build/fuzz-artifacts
work=$build/fuzz-corpus

cmake --preset fuzz -S "$source_dir" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs" --target kovax_fuzzers
mkdir -p "$artifacts"

status=0
for target in cas_table property flash; do
  rm -rf "$work/$target"
  mkdir -p "$work/$target"
  cp "$here/corpus/$target"/* "$work/$target"/ 2>/dev/null || true
  echo "== fuzz_$target: $seconds s"
  if ! "$build/bin/fuzz_$target" -seed="$seed" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
       -artifact_prefix="$artifacts/fuzz_$target-" "$work/$target" >"$build/fuzz_$target.log" 2>&1; then
    echo "fuzz_$target FAILED: see $build/fuzz_$target.log and $artifacts"
    grep -E "ERROR|promise|SUMMARY" "$build/fuzz_$target.log" | head -5
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz_$target.log" || true
done
exit $status
