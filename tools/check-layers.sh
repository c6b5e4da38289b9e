#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The layers, bottom to top; the three game
# folders share one layer and never include each other. Usage: check-layers.sh [Sources/Ostrel]
set -euo pipefail
root=${1:-"$(dirname "$0")/../Sources/Ostrel"}

rank() {
    case $1 in
    Common) echo 0 ;;
    Platform) echo 1 ;;
    Controller) echo 2 ;;
    Shell) echo 3 ;;
    DuckHunt | Western | MiniGames) echo 4 ;;
    Console) echo 5 ;;
    App) echo 6 ;;
    *) echo -1 ;;
    esac
}

failed=0
for dir in "$root"/*/; do
    folder=$(basename "$dir")
    own=$(rank "$folder")
    if [ "$own" -lt 0 ]; then
        echo "check-layers: $folder/ has no layer; add it to tools/check-layers.sh" >&2
        failed=1
        continue
    fi
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        file=${hit%%:*}
        rest=${hit#*:}
        line=${rest%%:*}
        target=$(sed -E 's|.*#include "([^/"]+)/.*|\1|' <<<"$rest")
        below=$(rank "$target")
        if [ "$target" != "$folder" ] && { [ "$below" -lt 0 ] || [ "$below" -ge "$own" ]; }; then
            echo "check-layers: ${file#"$root"/}:$line includes $target/, which is not below $folder/" >&2
            failed=1
        fi
    done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]*/' "$dir"* 2>/dev/null || true)
done
exit $failed
