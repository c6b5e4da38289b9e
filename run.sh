#!/usr/bin/env bash
# Installs what is missing, builds Pimlox and starts the arcade.
set -euo pipefail
cd "$(dirname "$0")"

# The tests, built by default, play through the sound server's own client library.
tools/install-deps.sh libpulse-dev
cmake --preset default >/dev/null
# Qt's moc step does not always notice a class added to an existing build tree; let it look again.
rm -f build/ostrel_autogen/timestamp
cmake --build --preset default --target pimlox
exec ./build/pimlox "$@"
