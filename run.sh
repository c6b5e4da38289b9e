#!/usr/bin/env bash
# Installs what is missing, builds Pimlox and starts the arcade.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target pimlox
exec ./build/pimlox "$@"
