#!/usr/bin/env bash
# Instructions per operation, counted by callgrind on the benchmarks already built (it builds
# nothing): the engine's flashes of ng10 and the T-P flash's growth with the number of
# components as a fitted exponent (bench/engine_flash_bench.cpp); each paired
# benchmark's two ways: the plug-in's KOVAX_TAVBRE (1, 10 and 40 components), KOVAX_BREIDL and
# KOVAX_BREFLSH beside the engine calls they make, made directly over COM (bench/properties_bench.cpp,
# bench/flash_bench.cpp), the engine's CalcMixture over COM beside its model called directly
# (bench/engine_com_bench.cpp), KOVAX_INITIALIZE on an unchanged list beside the memcmp it
# makes (bench/link_initialize_bench.cpp), and the floating-point guard beside one that
# always writes MXCSR back (bench/fp_guard_bench.cpp).
#
#   bench/run-instructions.sh [build dir]      (default build/native; build it first with
#                                               cmake --preset native && cmake --build --preset native)
#
# valgrind comes from scripts/install-deps.sh. Instruction counts do not depend on the load of
# the machine, unlike times. Environment: CALLS (plug-in calls of each way, default 1000),
# FLASH_CALLS (default 200), KEEP=1 keeps the callgrind files.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Made absolute: each program runs in a directory of its own.
build="$(cd "${1:-$root/build/native}" && pwd)"
bin="$build/bin"
calls="${CALLS:-1000}"
flash_calls="${FLASH_CALLS:-200}"

for tool in valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null ||
    { echo "run-instructions: $tool not found; run scripts/install-deps.sh --native (as root)" >&2; exit 1; }
done
for program in engine_flash_bench engine_com_bench properties_bench flash_bench link_initialize_bench fp_guard_bench; do
  [ -x "$bin/$program" ] ||
    { echo "run-instructions: $bin/$program not found; build with cmake --build --preset native first" >&2; exit 1; }
done

work="$(mktemp -d)"
if [ "${KEEP:-0}" = 1 ]; then echo "run-instructions: callgrind files kept in $work"; else trap 'rm -rf "$work"' EXIT; fi

# Runs one program under callgrind and writes the annotated caller tree to $work/<tag>.txt.
profile() {
  local tag="$1"
  shift
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/$tag.cg" "$@" >"$work/$tag.log" 2>&1) ||
    { echo "run-instructions: '$*' failed under callgrind; its output:" >&2; cat "$work/$tag.log" >&2; exit 1; }
  callgrind_annotate --threshold=100 --inclusive=yes --tree=caller "$work/$tag.cg" >"$work/$tag.txt"
}

# Inclusive instructions per call of the function whose name matches $2 (an awk regular
# expression, on the part after the file name), taken from its caller line matching $3 with
# the most calls: that line's cost divided by its "(Nx)".
per_call() {
  awk -v fn="$2" -v caller="$3" '
    function reset() { best = 0; bestCost = 0 }
    function cost(line) { c = line; sub(/^ */, "", c); sub(/ .*/, "", c); gsub(/,/, "", c); return c + 0 }
    BEGIN { reset(); found = 0 }
    /^ *$/ { reset(); next }
    / < / {
      name = $0; sub(/.* < [^:]*:/, "", name)
      if (name ~ caller && match(name, /\([0-9,]+x\)/)) {
        n = substr(name, RSTART + 1, RLENGTH - 3); gsub(/,/, "", n)
        if (n + 0 > best) { best = n + 0; bestCost = cost($0) }
      }
      next
    }
    / \* / {
      name = $0; sub(/.* \* [^:]*:/, "", name)
      if (name ~ fn && best > 0) { printf "%.0f\n", bestCost / best; found = 1; exit }
      reset()
    }
    END { if (!found) exit 1 }' "$work/$1.txt" ||
    { echo "run-instructions: no call of '$2' from '$3' in the profile of $1" >&2; exit 1; }
}

# Inclusive instructions of the function matching $2, divided by $3 (the calls it made).
total_per() {
  awk -v fn="$2" -v calls="$3" '
    / \* / {
      name = $0; sub(/.* \* [^:]*:/, "", name)
      if (name ~ fn) { c = $0; sub(/^ */, "", c); sub(/ .*/, "", c); gsub(/,/, "", c); printf "%.0f\n", c / calls; found = 1; exit }
    }
    END { if (!found) exit 1 }' "$work/$1.txt" ||
    { echo "run-instructions: no function '$2' in the profile of $1" >&2; exit 1; }
}

echo "run-instructions: profiling (a minute or two)..." >&2
for case in TP_TwoPhase TP_220K_5MPa TP_SinglePhase PH_TwoPhase PH_5MPa PVF_Half; do
  profile "engine_$case" "$bin/engine_flash_bench" --benchmark_filter="^BM_ng10_${case}\$" --benchmark_min_time=0.02
done
sizes="5 10 20 40"
for size in $sizes; do
  profile "engine_sized_$size" "$bin/engine_flash_bench" --benchmark_filter="^BM_sized_TP/${size}\$" --benchmark_min_time=0.02
done
profile properties "$bin/properties_bench" --calls="$calls"
profile properties_sizes "$bin/properties_bench" --calls="$calls" --sizes
profile flash "$bin/flash_bench" --calls="$flash_calls"
profile engine_com "$bin/engine_com_bench" --calls="$calls"
profile initialize "$bin/link_initialize_bench" --calls="$calls"
profile guard "$bin/fp_guard_bench" --calls="$calls"

flash_fn='^zivare::thermo::flash\('
row() { printf '%-44s %14s %14s %10s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f %%", 100 * (a / b - 1) }'; }

echo
echo "Engine flashes of ng10 (zivare::thermo::flash, instructions per flash)"
row "flash" "instructions" "" ""
row "T-P two-phase (250 K, 4 MPa)" "$(per_call engine_TP_TwoPhase "$flash_fn" 'runFlash')" "" ""
row "T-P two-phase (220 K, 5 MPa)" "$(per_call engine_TP_220K_5MPa "$flash_fn" 'runFlash')" "" ""
row "T-P single phase (300 K, 1 bar)" "$(per_call engine_TP_SinglePhase "$flash_fn" 'runFlash')" "" ""
row "P-H two-phase (4 MPa, H at 250 K)" "$(per_call engine_PH_TwoPhase "$flash_fn" 'runFlash')" "" ""
row "P-H two-phase (5 MPa, H = -200 kJ/kg)" "$(per_call engine_PH_5MPa "$flash_fn" 'runFlash')" "" ""
row "P-VF (2 MPa, vapour fraction 0.5)" "$(per_call engine_PVF_Half "$flash_fn" 'runFlash')" "" ""

echo
echo "T-P flash (250 K, 4 MPa, two phases) as the component list grows (instructions per flash)"
row "components" "instructions" "" ""
counts=""
for size in $sizes; do
  c="$(per_call "engine_sized_$size" "$flash_fn" 'runFlash')"
  counts="$counts $size:$c"
  row "$size" "$c" "" ""
done
# Least-squares slope of ln(instructions) on ln(components): the cost grows as n^exponent.
row "fitted exponent" "$(echo "$counts" | tr ' ' '\n' | awk -F: 'NF == 2 {
    x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
  END { printf "%.2f", (n * sxy - sx * sy) / (n * sxx - sx * sx) }')" "" ""

echo
echo "Each call beside its baseline, in brackets (instructions per call)"
row "call (baseline)" "call" "baseline" "overhead"
pair() {
  local label="$1" tag="$2" plugin direct
  plugin="$(total_per "$tag" "counted_$3\\(" "$4")"
  direct="$(total_per "$tag" "counted_$5\\(" "$4")"
  row "$label" "$plugin" "$direct" "$(ratio "$plugin" "$direct")"
}
pair "KOVAX_TAVBRE H+dH/dT, 1 comp. (CalcPure+_dT)" properties_sizes tavbre1 "$calls" direct_pure1
pair "KOVAX_TAVBRE H+dH/dT, 10 comp. (CalcMixture+_dT)" properties tavbre10 "$calls" direct_mixture10
pair "KOVAX_TAVBRE H+dH/dT, 40 comp. (CalcMixture+_dT)" properties_sizes tavbre40 "$calls" direct_mixture40
pair "KOVAX_BREIDL (six CalcPure)" properties breidl "$calls" direct_six_pure
pair "KOVAX_BREFLSH T-P (Solve + read-back)" flash breflsh_tp "$flash_calls" direct_tp
pair "KOVAX_BREFLSH P-H (Solve + read-back)" flash breflsh_ph "$flash_calls" direct_ph
pair "CalcMixture+_dT over COM, ng10 (model direct)" engine_com com_value_and_derivative "$calls" core
pair "KOVAX_INITIALIZE unchanged, 10 comp. (memcmp)" initialize initialize "$calls" memcmp
pair "FpGuard around 8 multiply-adds (writing MXCSR)" guard guard "$calls" writing_guard

echo
echo "Inside the plug-in's calls (instructions per engine call, from the caller lines)"
row "engine call" "from plug-in" "direct" ""
row "PhysProp::CalcMixture (KOVAX_TAVBRE)" "$(per_call properties 'PhysProp::CalcMixture\(' 'KOVAX_TAVBRE|KOVAX_CALCULATE|calculate|callFamily')" \
  "$(per_call properties 'PhysProp::CalcMixture\(' 'DirectEnthalpy')" ""
row "PhysProp::CalcPure (KOVAX_BREIDL)" "$(per_call properties 'PhysProp::CalcPure\(' 'KOVAX_|calculate|Tavbre')" \
  "$(per_call properties 'PhysProp::CalcPure\(' 'DirectSixCalcPure')" ""
row "Flash::Solve (BREFLSH, T-P and P-H)" "$(per_call flash 'Flash::Solve\(' 'kovax|Kovax|KOVAX')" \
  "$(per_call flash 'Flash::Solve\(' 'DirectFlash')" ""
