#!/usr/bin/env bash
# The growth of the game's memory over a long session: 1,000 deals played on the real window
# (about seven minutes, most of it the reveal's pauses). The resident memory after 100 and after
# 1,000 deals must stay within NOVENIX_MEMORY_GROWTH_KIB (default 5 MiB) of each other.
# The leak check of a short session is the memory_session test, run with all the others, and so
# is memory_pastes, the bound on what 1,000 long pastes into the text boxes may grow it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${NOVENIX_BUILD_DIR:-build}
allowed=${NOVENIX_MEMORY_GROWTH_KIB:-5120}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target novenix_memory_session

log=$(mktemp)
trap 'rm -f "$log"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tests/novenix_memory_session" 1000 | tee "$log"

at() { sed -n "s/^resident memory after $1 deals: \([0-9]*\) KiB$/\1/p" "$log"; }
after100=$(at 100)
after1000=$(at 1000)
if [ -z "$after100" ] || [ -z "$after1000" ]; then
    echo "memory: the session did not report both figures" >&2
    exit 1
fi
growth=$((after1000 - after100))
echo "memory: ${after100} KiB after 100 deals, ${after1000} KiB after 1,000: growth ${growth} KiB (allowed ${allowed})"
if [ "$growth" -gt "$allowed" ]; then
    echo "memory: the game grows over a long session" >&2
    exit 1
fi
