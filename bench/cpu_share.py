#!/usr/bin/env python3
"""Prints the share of one core that glorp and the display server each take while
glorp shows its frames at 60 Hz, and how many frames a second the display took from
each of glorp's windows.

    python3 bench/cpu_share.py [--glorp build/glorp ...] [--runs 3] [--seconds 10]
                               [CASE ...]

Cases (by default x11:1920x1080 x11:3840x2160 wayland:1920x1080):

- x11:WxH      one screen of a private Xvfb of that size;
- wayland:WxH  one output of sway on its headless backend (pixman renderer);
- xorg         Xorg's dummy driver with a 1920x1080 and a 1280x1024 monitor (as root);
- sway         sway headless with the same two outputs.

Each run starts its own server and glorp, lets start-up pass, and measures the CPU
time (every thread, user and system, from /proc/PID/stat) over the span; then a key
ends glorp, which says how many frames each window presented (GLORP_PRESENT_STATS).
With several --glorp the programs take turns run by run, so that a busy machine
weighs on each alike; the minimum and the median of each program's runs come last.
GLORP_X11_PRESENT and the like are passed on to glorp.

--squeeze N pins the display server to the last processor together with N busy
loops, and glorp to the others, for a server that gets only 1/(N+1) of a core: a
server that cannot keep up.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from desktop_servers import Monitor, Sway, XorgDummy, xorg_available  # noqa: E402
from screen_harness import XServer, stop_process, wait_for_exit  # noqa: E402

TWO_MONITORS = [Monitor("DUMMY0", 1920, 1080, 0, 0, primary=True),
                Monitor("DUMMY1", 1280, 1024, 1920, 0)]
DEFAULT_CASES = ["x11:1920x1080", "x11:3840x2160", "wayland:1920x1080"]
# Start-up builds the tables and opens the windows; only the frame loop counts.
SETTLE_SECONDS = 3
END_SECONDS = 10
TICKS = os.sysconf("SC_CLK_TCK")
FRAMES = re.compile(r"(\d+)x(\d+) window: (\d+) frames presented in [\d.]+ s, ([\d.]+) a second")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / TICKS


class Measurement:
    def __init__(self, glorp, server, rates):
        self.glorp = glorp    # percent of one core
        self.server = server  # percent of one core
        self.rates = rates    # frames a second, one per window


class Squeeze:
    """The server pinned to the last processor with `loops` busy loops, and glorp
    to the others; nothing while loops is 0."""

    def __init__(self, loops, server_pids, glorp_pid):
        self.loops = []
        if loops == 0:
            return
        last = max(os.sched_getaffinity(0))
        for pid in server_pids:
            os.sched_setaffinity(pid, {last})
        os.sched_setaffinity(glorp_pid, os.sched_getaffinity(0) - {last})
        for _ in range(loops):
            loop = subprocess.Popen([sys.executable, "-c", "while True: pass"])
            os.sched_setaffinity(loop.pid, {last})
            self.loops.append(loop)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        for loop in self.loops:
            loop.kill()
            loop.wait()


def measure(glorp, server_pids, seconds, squeeze, press_key, log_path):
    with Squeeze(squeeze, server_pids, glorp.pid):
        return measure_span(glorp, server_pids, seconds, press_key, log_path)


def measure_span(glorp, server_pids, seconds, press_key, log_path):
    time.sleep(SETTLE_SECONDS)
    if glorp.poll() is not None:
        raise RuntimeError(f"glorp ended early with {glorp.returncode}: {read(log_path)}")
    before = (cpu_seconds([glorp.pid]), cpu_seconds(server_pids), time.monotonic())
    time.sleep(seconds)
    after = (cpu_seconds([glorp.pid]), cpu_seconds(server_pids), time.monotonic())
    span = after[2] - before[2]
    press_key()
    if wait_for_exit(glorp, END_SECONDS) is None:
        raise RuntimeError("glorp did not end on a key")
    rates = [float(found[3]) for found in FRAMES.findall(read(log_path))]
    return Measurement(100 * (after[0] - before[0]) / span, 100 * (after[1] - before[1]) / span,
                       rates)


def read(path):
    with open(path, errors="replace") as text:
        return text.read()


def glorp_environment(base):
    return dict(base, GLORP_PRESENT_STATS="1")


def run_on_x(server, glorp_path, seconds, squeeze, work):
    """Measures glorp on an X server already started, which it stops."""
    glorp = None
    log_path = os.path.join(work, "glorp.log")
    try:
        with open(log_path, "wb") as log:
            glorp = subprocess.Popen([glorp_path, "/s"], env=glorp_environment(server.env),
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        return measure(glorp, [server.process.pid], seconds, squeeze,
                       lambda: server.run("xdotool", "key", "space"), log_path)
    finally:
        stop_process(glorp)
        server.stop()


def run_xvfb(glorp_path, size, seconds, squeeze, work):
    return run_on_x(XServer(size, os.path.join(work, "xvfb.log")), glorp_path, seconds, squeeze,
                    work)


def run_xorg(glorp_path, seconds, squeeze, work):
    server = XorgDummy(work)
    try:
        server.lay_out(TWO_MONITORS)
    except BaseException:
        server.stop()
        raise
    return run_on_x(server, glorp_path, seconds, squeeze, work)


def run_sway(glorp_path, monitors, seconds, squeeze, work):
    sway = Sway(work, monitors)
    glorp = None
    log_path = os.path.join(work, "glorp.log")
    try:
        passed = {name: value for name, value in os.environ.items()
                  if name.startswith("GLORP_")}
        glorp = sway.start([sway.stage(glorp_path), "/s"], log_path,
                           **glorp_environment(passed))
        return measure(glorp, [sway.process.pid], seconds, squeeze, sway.press_key, log_path)
    finally:
        stop_process(glorp)
        sway.stop()


def parse_case(case):
    """(label, function of glorp path, seconds, squeeze and work folder), or None."""
    kind, _, size = case.partition(":")
    if kind in ("xorg", "sway") and not size:
        if kind == "xorg":
            return "Xorg", run_xorg
        return "sway", lambda glorp, *rest: run_sway(glorp, TWO_MONITORS, *rest)
    found = re.fullmatch(r"(\d+)x(\d+)", size)
    if kind not in ("x11", "wayland") or not found:
        return None
    width, height = int(found[1]), int(found[2])
    if kind == "x11":
        return "Xvfb", lambda glorp, *rest: run_xvfb(glorp, (width, height), *rest)
    output = [Monitor("", width, height, 0, 0)]
    return "sway", lambda glorp, *rest: run_sway(glorp, output, *rest)


def summary(values, unit):
    return f"{min(values):.1f} / {statistics.median(values):.1f}{unit}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--glorp", action="append", help="build/glorp unless given; repeatable")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--squeeze", type=int, default=0, metavar="N",
                        help="busy loops sharing the server's processor")
    parser.add_argument("cases", nargs="*", default=DEFAULT_CASES)
    options = parser.parse_args()
    glorps = options.glorp or ["build/glorp"]
    for glorp in glorps:
        if not os.access(glorp, os.X_OK):
            sys.exit(f"{glorp} is not built: cmake --build build --target glorp")
    if options.runs < 1 or options.seconds <= 0:
        parser.error("--runs and --seconds must be positive")
    if options.squeeze < 0 or (options.squeeze and len(os.sched_getaffinity(0)) < 2):
        parser.error("--squeeze takes a count of loops, and two processors or more")
    cases = []
    for case in options.cases:
        parsed = parse_case(case)
        if parsed is None:
            parser.error(f"no case {case!r}: x11:WxH, wayland:WxH, xorg or sway")
        cases.append((case, *parsed))
    for case, server_name, run in cases:
        if case == "xorg" and not xorg_available():
            print("xorg: skipped, Xorg with a configuration of its own needs root")
            continue
        results = {glorp: [] for glorp in glorps}
        for number in range(options.runs):
            for glorp in glorps:
                with tempfile.TemporaryDirectory(prefix="glorp-cpu-") as work:
                    result = run(glorp, options.seconds, options.squeeze, work)
                results[glorp].append(result)
                rates = ", ".join(f"{rate:.1f}" for rate in result.rates) or "?"
                print(f"{case} run {number + 1}, {glorp}: glorp {result.glorp:.1f} %, "
                      f"{server_name} {result.server:.1f} % of one core over "
                      f"{options.seconds:.0f} s; frames a second {rates}", flush=True)
        for glorp in glorps:
            runs = results[glorp]
            rates = [min(result.rates) for result in runs if result.rates]
            frames = f"; frames a second (slowest window) {summary(rates, '')}" if rates else ""
            print(f"{case}, {glorp}, min / median of {len(runs)}: "
                  f"glorp {summary([r.glorp for r in runs], ' %')}, "
                  f"{server_name} {summary([r.server for r in runs], ' %')}{frames}", flush=True)


if __name__ == "__main__":
    main()
