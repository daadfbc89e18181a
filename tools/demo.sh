#!/usr/bin/env bash
# The suite's main job on the bundled RC example: the netlist goes through the
# launcher in automatic mode (preprocessor, then the simulator engine), and the
# results are read back through the script interpreter, which prints the key
# figures, and the waveform viewer opens the output listing, plots v(out) and
# writes its graph as a PNG picture. The schematic editor's window is not part
# of this road yet.
set -euo pipefail
case "${1:-}" in
  -h|--help)
    echo "usage: tools/demo.sh [BUILD-FOLDER]"
    echo "Runs the main job on the RC example with the programs of the build (default folder: build)."
    exit 0 ;;
esac
build=${1:-build}
root=$(cd "$build/root" && pwd)
bin=$(cd "$build/bin" && pwd)
src=$(cd "$(dirname "$0")/../examples/rc" && pwd)
drawing=$(cd "$build/examples/rc" && pwd)

work=$(mktemp -d /tmp/korvalen-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The netlist is the one the example drawing rc.DWG wrote when it was saved.
cp "$drawing/rc.CIR" "$work/rc.cir"
cp "$src/rc.scp" "$work/"

export Marriksdir="$root"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
# A mailbox of the demo's own: a launcher the user has open is left alone.
export KORVALEN_SESSION="demo-$$"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

echo "Korvalen demo: RC step response (R = 1 k, C = 1 u, 1 V step, 5 ms)"
echo "== Netlist written by saving the example drawing rc.DWG"
sed 's/\r$//' "$work/rc.cir"
echo "== Marriks -automode -nographics -runspice rc.cir"
(cd "$work" && timeout 120 "$root/Marriks" -automode -nographics -runspice "$work/rc.cir")
if [ ! -f "$work/rc.raw" ]; then
  echo "The simulation wrote no results; the error file says:" >&2
  cat "$work/korvalen.err" >&2 || true
  exit 1
fi
echo "Prepared netlist: rc.ckt; output listing: rc.out; waveforms: rc.raw"
grep -i '^VFINAL *=' "$work/rc.out" | head -1 | sed 's/^/Listing: /'
echo "== Reading the waveforms back in the script interpreter"
(cd "$work" && "$bin/trova_script" rc.scp | grep -E '^(vfinal|tau) =')
echo "Analytic: vfinal = 1 - exp(-5) = 0.99326 V, tau = R C = 1 ms"
echo "== Trova5 rc.out --plot 'v(out)' --picture rc_step.png"
picture_dir=$(mkdir -p "$build/demo" && cd "$build/demo" && pwd)
(cd "$work" && timeout 60 "$root/pv/Trova5" "$work/rc.out" --plot 'v(out)' --picture "$picture_dir/rc_step.png")
echo "The viewer's graph of v(out): $picture_dir/rc_step.png"
echo "== Other pieces"
"$bin/foundation_demo" "$root"
