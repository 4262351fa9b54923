#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Brumora needs.
# Quick when everything is present: apt-get runs only for what is missing.
# With --fuzz, also what the fuzz targets need (`make fuzz`): clang and its sanitizer and libFuzzer
# runtimes.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-translations-l10n
  qcoro-qt6-dev
  libboost-json1.81-dev
  libsimdjson-dev
  libicu-dev
  zlib1g-dev
  qtkeychain-qt6-dev
  dbus-daemon
  libgtest-dev libgmock-dev
  libbenchmark-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji fonts-roboto-unhinted
  xvfb xauth libxcb1-dev libxcb-xtest0-dev openbox
  g++-mingw-w64-x86-64
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
