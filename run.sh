#!/usr/bin/env bash
# Installs what building and running needs when it is missing, builds Pimlox and starts the arcade.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake --preset default >/dev/null
# Qt's moc step does not always notice a class added to an existing build tree; let it look again.
rm -f build/ostrel_autogen/timestamp
cmake --build --preset default --target pimlox
exec ./build/pimlox "$@"
