#!/usr/bin/env bash
# The suite's main job: draw -> netlist -> simulate -> waveforms. The road is
# built piece by piece; this script runs what exists and says what does not.
set -euo pipefail
build=${1:-build}
echo "Korvalen suite demo (install root: $build/root)"
echo "The road from drawing to waveform is not complete yet; running what exists."
for demo in "$build"/bin/*_demo; do
  [ -x "$demo" ] || continue
  echo "== $(basename "$demo")"
  "$demo" "$build/root"
done
