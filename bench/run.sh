#!/usr/bin/env bash
# Runs glorp-bench and prints each figure of the effect beside its baseline:
#     bench/run.sh [build-dir] [extra glorp-bench arguments]
# The build directory defaults to build/ and must hold a Release build with
# glorp-bench built. Each figure is run five times; the table gives the
# fastest and the median CPU time of the five, which the other processes on a
# shared machine disturb least, and the ratio of the medians. The frame has
# one line per instruction-set path this processor runs, each against the
# same baseline. (Random interleaving would shorten each repetition until a
# frame's first, cold pass weighs in, which hits the baseline's larger tables
# hardest.)
set -euo pipefail
build=${1:-build}
shift || true
bench="$build/glorp-bench"
if [ ! -x "$bench" ]; then
    echo "run.sh: no $bench; build it with: cmake --build $build --target glorp-bench" >&2
    exit 1
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions=5 --benchmark_format=json "$@" >"$json"
python3 - "$json" <<'PY'
import json, statistics, sys

with open(sys.argv[1]) as f:
    runs = json.load(f)["benchmarks"]
# Each figure's sides in the order glorp-bench ran them: the frame's paths
# come fastest first, as the renderer's table of paths lists them.
times = {}
for run in runs:
    if run.get("run_type") != "iteration" or run.get("error_occurred"):
        continue
    figure, side = run["run_name"].rsplit("/", 1)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    times.setdefault(figure, {}).setdefault(side, []).append(run["cpu_time"] * scale)

order = ["Frame", "StartUp", "Decode", "LightMap", "TexCoordMaps", "GradientTable", "ShadeTable"]
print(f"{'figure':<18}{'ours min':>10}{'median':>10}{'baseline min':>14}{'median':>10}"
      f"{'faster':>9}")
for figure in sorted(times, key=lambda f: (order + [f]).index(f)):
    measured = times[figure]
    if "baseline" not in measured:
        continue
    theirs = measured["baseline"]
    for side in [s for s in measured if s != "baseline"]:
        ours = measured[side]
        name = figure if side == "ours" else f"{figure} ({side})"
        ratio = statistics.median(theirs) / statistics.median(ours)
        print(f"{name:<18}{min(ours):>10.4f}{statistics.median(ours):>10.4f}"
              f"{min(theirs):>14.4f}{statistics.median(theirs):>10.4f}{ratio:>8.1f}x")
PY
