#!/usr/bin/env bash
# Installs, from Debian's archive, the packages the suite needs that are missing.
set -euo pipefail
case "${1:-}" in
  -h|--help)
    echo "usage: tools/install-deps.sh"
    echo "Installs the Debian packages the suite needs that are missing."
    exit 0 ;;
esac

packages=(
  cmake ninja-build g++ lld pkg-config make clang-format
  qt6-base-dev qt6-svg-dev
  libgsf-1-dev libgsf-bin
  libexpat1-dev
  ngspice libngspice0-dev
  libseccomp-dev
  dbus dbus-daemon
  fonts-liberation
  poppler-utils
  xvfb xauth xdotool
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  python3 python3-olefile python3-numpy
  munge slurmctld slurmd slurm-client
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
