#!/usr/bin/env bash
# Installs, when missing, the Debian packages Pimlox needs to build and run; with --test also
# what the tests need (a sound server of their own, GoogleTest, Google Benchmark, Xvfb).
# Usage: install-deps.sh [--test] [more packages...]
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    nlohmann-json3-dev
    libpulse-dev
    fonts-inter fonts-jetbrains-mono fonts-comfortaa fonts-dejavu-core
)
# Never for running: the pulseaudio package enables its user service for every user, which a
# desktop with its own sound server (often PipeWire's Pulse service) does not want.
test_packages=(
    pulseaudio pulseaudio-utils
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
)
if [ "${1:-}" = "--test" ]; then
    shift
    packages+=("${test_packages[@]}")
fi
extra=("$@")

missing=()
for p in "${packages[@]}" "${extra[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${missing[@]}"
