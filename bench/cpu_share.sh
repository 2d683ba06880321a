#!/usr/bin/env bash
# Prints the share of one core that glorp and the X server each use over 10 s
# while glorp shows its frames (60 Hz) on one screen of a private Xvfb, by
# default 1920x1080. The CPU time is each process's own (every thread, user
# and system, from /proc/PID/stat). The goal for glorp is at most 6 %.
#
#   bash bench/cpu_share.sh [path/to/glorp] [WIDTHxHEIGHT]
#
# RUNS=N measures N runs, each on a fresh server, and adds their minimum and
# median; SECONDS_MEASURED=N changes the span; DEPTH=N the screen's depth
# (24). GLORP_X11_PRESENT=scaler is passed on: glorp then scales the picture
# itself instead of letting the X server do it.
set -euo pipefail
cd "$(dirname "$0")/.."
glorp=${1:-build/glorp}
screen=${2:-${SCREEN:-1920x1080}}
span=${SECONDS_MEASURED:-10}
runs=${RUNS:-1}
depth=${DEPTH:-24}
[ -x "$glorp" ] || { echo "$glorp is not built: cmake --build build --target glorp" >&2; exit 2; }
[[ "$screen" =~ ^[0-9]+x[0-9]+$ ]] ||
    { echo "screen size '$screen' is not WIDTHxHEIGHT" >&2; exit 2; }

xvfb_pid=""
glorp_pid=""
work=$(mktemp -d)
finish() {
    [ -n "$glorp_pid" ] && kill "$glorp_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Percent of one core: CPU ticks over a span in nanoseconds.
share() { awk -v t="$1" -v hz="$hz" -v ns="$2" 'BEGIN { printf "%.1f", 100 * t / hz / (ns / 1e9) }'
}

measure_once() {
    # Xvfb writes the display number it took once it is ready.
    rm -f "$work/number"
    mkfifo "$work/number"
    Xvfb -displayfd 3 -screen 0 "${screen}x${depth}" -nolisten tcp 3>"$work/number" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r number <"$work/number"

    DISPLAY=":$number" "$glorp" /s >"$work/glorp.log" 2>&1 &
    glorp_pid=$!
    # Start-up builds the tables; measure the frame loop only.
    sleep 3
    kill -0 "$glorp_pid" 2>/dev/null ||
        { echo "glorp ended early:" >&2; cat "$work/glorp.log" >&2; exit 1; }

    local glorp_before xvfb_before start glorp_after xvfb_after end
    glorp_before=$(ticks "$glorp_pid")
    xvfb_before=$(ticks "$xvfb_pid")
    start=$(date +%s%N)
    sleep "$span"
    glorp_after=$(ticks "$glorp_pid")
    xvfb_after=$(ticks "$xvfb_pid")
    end=$(date +%s%N)
    kill "$glorp_pid" "$xvfb_pid" 2>/dev/null || true
    wait "$glorp_pid" "$xvfb_pid" 2>/dev/null || true
    glorp_pid=""
    xvfb_pid=""
    glorp_share=$(share $((glorp_after - glorp_before)) $((end - start)))
    xvfb_share=$(share $((xvfb_after - xvfb_before)) $((end - start)))
}

# The minimum and the median of a list of numbers.
summary() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f / %.1f", v[1], m }'; }

path=""
[ -n "${GLORP_X11_PRESENT:-}" ] && path=" (GLORP_X11_PRESENT=$GLORP_X11_PRESENT)"
glorp_shares=()
xvfb_shares=()
for _ in $(seq "$runs"); do
    measure_once
    glorp_shares+=("$glorp_share")
    xvfb_shares+=("$xvfb_share")
    echo "glorp on ${screen}x${depth}${path}: $glorp_share % of one core," \
        "X server $xvfb_share %, over $span s"
done
if [ "$runs" -gt 1 ]; then
    echo "min / median of $runs runs: glorp $(echo "${glorp_shares[@]}" | summary) %," \
        "X server $(echo "${xvfb_shares[@]}" | summary) %"
fi
