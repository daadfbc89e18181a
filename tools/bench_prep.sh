#!/bin/sh
# Times the netlist preprocessor against ngspice on the same generated files:
# a netlist of 20,000 devices and 6 MB of model libraries is prepared by the
# preprocessing chain (include pass, parameter reader, parameter pass), and
# "ngspice -b" parses the expanded netlist (it holds no analysis). Then the
# Monte Carlo benchmark writes 1,000 cases of a 1,000-device netlist. Each
# side is timed three times and its best time counts.
#
#   tools/bench_prep.sh [build-folder]     (default: build)
set -eu
case "${1:-}" in
  -h|--help)
    echo "usage: tools/bench_prep.sh [BUILD-FOLDER]"
    echo "Times the netlist preprocessor against ngspice (default folder: build)."
    exit 0 ;;
esac

build=${1:-build}
prep="$build/bin/prep_include_bench"
mc="$build/bin/prep_montecarlo_bench"
for p in "$prep" "$mc"; do
    if [ ! -x "$p" ]; then
        echo "missing $p: build the benchmarks first" >&2
        exit 2
    fi
done
if ! command -v ngspice >/dev/null 2>&1; then
    echo "ngspice is not installed" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$prep" --generate "$work"
lib_bytes=$(cat "$work"/root/pr/*.lib | wc -c)
# Best of three runs each, so that a busy machine penalises both alike.
prep_s=
ngspice_s=
for run in 1 2 3; do
    t=$("$prep" --prepare "$work")
    prep_s=$(awk -v a="$prep_s" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
    start=$(date +%s.%N)
    ngspice -b "$work/proj/bench.ckt" >"$work/ngspice.log" 2>&1 || true
    end=$(date +%s.%N)
    ngspice_s=$(awk -v a="$ngspice_s" -v s="$start" -v e="$end" 'BEGIN { t = e - s; print (a == "" || t < a) ? t : a }')
done
if grep -qi 'error' "$work/ngspice.log"; then
    echo "ngspice reported errors:" >&2
    grep -i 'error' "$work/ngspice.log" | head -5 >&2
    exit 1
fi

awk -v p="$prep_s" -v n="$ngspice_s" -v b="$lib_bytes" 'BEGIN {
    printf "libraries:          %.1f MB\n", b / 1e6
    printf "preprocessing:      %.3f s\n", p
    printf "ngspice -b parse:   %.3f s\n", n
    printf "ratio prep/ngspice: %.3f (goal below 0.5)\n", p / n
    exit (p < n / 2) ? 0 : 1
}' || { echo "preprocessing is not below half the ngspice parse time" >&2; status=1; }

"$mc" --benchmark_min_time=1
exit ${status:-0}
