#!/usr/bin/env bash
# Installs what is missing, builds Pimlox and runs every test against a private sound server.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh --test
cmake --preset default -DPIMLOX_BUILD_TESTS=ON -DPIMLOX_BUILD_BENCH=ON >/dev/null
# Qt's moc step does not always notice a class added to an existing build tree; let it look again.
rm -f build/ostrel_autogen/timestamp
cmake --build --preset default

export QT_QPA_PLATFORM=offscreen
# A private PulseAudio server with a virtual microphone fed from a null sink, so the capture
# path runs against a real sound server; it lives only as long as this run.
export PULSE_RUNTIME_PATH
PULSE_RUNTIME_PATH=$(mktemp -d)
export PIMLOX_TEST_SINK=taps
stop_pulse() {
    pactl exit >/dev/null 2>&1 || true
    rm -rf "$PULSE_RUNTIME_PATH"
}
trap stop_pulse EXIT
if pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=stderr --log-level=error \
        --load=module-native-protocol-unix --load="module-null-sink sink_name=taps" 2>/dev/null; then
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl load-module module-remap-source source_name=virtmic master=taps.monitor \
        source_properties=device.description=Test-AirPods-Mic >/dev/null
    pactl set-default-source virtmic >/dev/null || true
    export PIMLOX_TEST_PULSE=1
else
    echo "warning: could not start a private PulseAudio server; sound-server tests will be skipped" >&2
fi

ctest --preset default --label-exclude sound-server
# Sound-server tests must pass first time; nothing is run again. They hand each clip whole to the
# server before it plays, so a busy machine does not starve the playback.
ctest --preset default --label-regex sound-server
