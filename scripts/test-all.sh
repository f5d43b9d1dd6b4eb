#!/usr/bin/env bash
# Builds the native, asan and win32 presets and runs every test of each; the Windows tests
# run under Wine in a prefix of their own. Prints the build and test time of each preset and
# fails if any leg fails. The Windows leg is never skipped: without mingw-w64 and Wine the
# dependency step already stops with an error.
# KOVAX_JOBS sets the parallelism (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs="${KOVAX_JOBS:-$(nproc)}"
presets=(native asan win32)
declare -A build_time test_time result

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# ctest for a preset's build directory; no tests at all is an error, not a pass.
run_ctest() {
  ctest --test-dir "build/$1" -j"$jobs" --output-on-failure --no-tests=error --timeout 300
}

# The win32 tests: a fresh prefix, one Wine server for the whole run (started before any
# test so that no test inherits the services' output pipes), stopped on the way out.
run_ctest_under_wine() (
  prefix_root="$(mktemp -d)"
  export WINEPREFIX="$prefix_root/wine" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix_root"' EXIT
  wineserver -p
  started="$(now)"
  wineboot --init </dev/null >/dev/null 2>&1
  echo "test-all: Wine prefix $WINEPREFIX ready in $(since "$started") s"
  run_ctest win32
)

leg() {
  local preset="$1" started
  echo "==== $preset: configure and build"
  started="$(now)"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j"$jobs"; }; then
    build_time[$preset]="$(since "$started")"
    result[$preset]="BUILD FAILED"
    return
  fi
  build_time[$preset]="$(since "$started")"
  echo "==== $preset: test"
  started="$(now)"
  local status=0
  if [ "$preset" = win32 ]; then
    run_ctest_under_wine || status=$?
  else
    run_ctest "$preset" || status=$?
  fi
  test_time[$preset]="$(since "$started")"
  if [ "$status" -eq 0 ]; then result[$preset]="passed"; else result[$preset]="TESTS FAILED"; fi
}

for p in "${presets[@]}"; do leg "$p"; done

# Fuzzing (clang, libFuzzer with ASan and UBSan): each target for a bounded time.
echo "==== fuzz: build and run each target for ${KOVAX_FUZZ_SECONDS:-25} s"
started="$(now)"
if FUZZ_JOBS="$jobs" bash fuzz/run-fuzzers.sh "${KOVAX_FUZZ_SECONDS:-25}"; then
  result[fuzz]="passed"
else
  result[fuzz]="FAILED"
fi
test_time[fuzz]="$(since "$started")"
presets+=(fuzz)

echo
printf '%-8s %10s %10s  %s\n' preset "build (s)" "test (s)" result
failed=0
for p in "${presets[@]}"; do
  printf '%-8s %10s %10s  %s\n' "$p" "${build_time[$p]:--}" "${test_time[$p]:--}" "${result[$p]}"
  [ "${result[$p]}" = passed ] || failed=1
done
exit "$failed"
