#!/usr/bin/env bash
# Runs every benchmark program of the build.
set -euo pipefail
case "${1:-}" in
  -h|--help)
    echo "usage: tools/bench.sh [BUILD-FOLDER]"
    echo "Runs every benchmark program of the build (default folder: build)."
    exit 0 ;;
esac
build=${1:-build}
for b in "$build"/bin/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
