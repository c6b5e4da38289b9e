#!/usr/bin/env bash
# Runs the built sound-server tests many times in a row on a private sound server, with every core busy on request.
#
#   tools/soak-sound-server.sh [-n RUNS] [--load] [--logs DIR] [-- CTEST-ARGS...]
#
# The server is set up as ./test.sh sets it up, once for all runs. --load keeps `stress-ng --cpu $(nproc)`
# running throughout. Each run is one `ctest -L sound-server`, judged as it is: no run is repeated. The
# output of every run goes to DIR (default: a new temporary directory); a summary with the load averages
# ends the report. Exits non-zero when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=20
load=false
logs=
while [ $# -gt 0 ]; do
    case "$1" in
    -n) runs="$2"; shift 2 ;;
    --load) load=true; shift ;;
    --logs) logs="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [-n RUNS] [--load] [--logs DIR] [-- CTEST-ARGS...]" >&2; exit 2 ;;
    esac
done
[ -n "$logs" ] || logs=$(mktemp -d)
mkdir -p "$logs"

export QT_QPA_PLATFORM=offscreen
export PULSE_RUNTIME_PATH
PULSE_RUNTIME_PATH=$(mktemp -d)
export PIMLOX_TEST_SINK=taps
stress_pid=
finish() {
    [ -n "$stress_pid" ] && kill -- "-$stress_pid" 2>/dev/null || true
    pactl exit >/dev/null 2>&1 || true
    rm -rf "$PULSE_RUNTIME_PATH"
}
trap finish EXIT
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=stderr --log-level=error \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=taps" 2>/dev/null
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl load-module module-remap-source source_name=virtmic master=taps.monitor \
    source_properties=device.description=Test-AirPods-Mic >/dev/null
pactl set-default-source virtmic >/dev/null || true
export PIMLOX_TEST_PULSE=1

if $load; then
    # Its own process group, so that ending it ends its workers and nothing else.
    setsid stress-ng --cpu "$(nproc)" --quiet &
    stress_pid=$!
    sleep 5
fi

passed=0
failed=0
for run in $(seq "$runs"); do
    before=$(cut -d' ' -f1 /proc/loadavg)
    if ctest --test-dir build -L sound-server --output-on-failure "$@" >"$logs/run-$run.log" 2>&1; then
        verdict=passed
        passed=$((passed + 1))
    else
        verdict=FAILED
        failed=$((failed + 1))
    fi
    echo "run $run: $verdict (load $before -> $(cut -d' ' -f1 /proc/loadavg))"
done
echo "$passed of $runs runs passed, $failed failed; $(nproc) cores; load averages now $(cut -d' ' -f1-3 /proc/loadavg)"
echo "logs in $logs"
[ "$failed" -eq 0 ]
