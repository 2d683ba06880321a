#!/usr/bin/env python3
"""Prints the share of one core that glorp takes with two monitors (1920x1080
and 1280x1024 side by side), and the display server's share beside it:

- x11: Xorg with the dummy driver laid out with xrandr (run as root);
- wayland: sway on its headless backend with the pixman renderer, glorp on
  Wayland. glorp's renderer runs on Mesa's software rasterizer (llvmpipe)
  here, inside glorp's process, so its share includes the scaling that a GPU
  would do.

    python3 bench/cpu_share_desktops.py [--glorp build/glorp] [--runs 3] [--seconds 10]
                                        [x11] [wayland]

Each run starts its own server and glorp, lets start-up pass, and measures
the CPU time (every thread, user and system, from /proc/PID/stat) over the
span; the minimum and the median of the runs are printed last.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from desktop_servers import Monitor, Sway, XorgDummy, xorg_available  # noqa: E402
from screen_harness import stop_process  # noqa: E402

MONITORS = [Monitor("DUMMY0", 1920, 1080, 0, 0, primary=True),
            Monitor("DUMMY1", 1280, 1024, 1920, 0)]
# Start-up builds the tables and opens the windows; only the frame loop counts.
SETTLE_SECONDS = 3
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / TICKS


def measure(glorp, servers, seconds):
    """(glorp's share, the servers' share) of one core over the span, in percent."""
    time.sleep(SETTLE_SECONDS)
    if glorp.poll() is not None:
        raise RuntimeError(f"glorp ended early with {glorp.returncode}")
    before = (cpu_seconds([glorp.pid]), cpu_seconds(servers), time.monotonic())
    time.sleep(seconds)
    after = (cpu_seconds([glorp.pid]), cpu_seconds(servers), time.monotonic())
    span = after[2] - before[2]
    return 100 * (after[0] - before[0]) / span, 100 * (after[1] - before[1]) / span


def run_x11(options, work):
    xserver = XorgDummy(work)
    glorp = None
    try:
        xserver.lay_out(MONITORS)
        glorp = subprocess.Popen([options.glorp, "/s"], env=xserver.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        return measure(glorp, [xserver.process.pid], options.seconds)
    finally:
        stop_process(glorp)
        xserver.stop()


def run_wayland(options, work):
    sway = Sway(work, MONITORS)
    glorp = None
    try:
        glorp = sway.start([sway.stage(options.glorp), "/s"], os.path.join(work, "glorp.log"))
        return measure(glorp, [sway.process.pid], options.seconds)
    finally:
        stop_process(glorp)
        sway.stop()


MODES = {"x11": run_x11, "wayland": run_wayland}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--glorp", default="build/glorp")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("modes", nargs="*", default=list(MODES), help="x11, wayland")
    options = parser.parse_args()
    for mode in options.modes:
        if mode not in MODES:
            parser.error(f"no mode {mode!r}: x11 or wayland")
    if not os.access(options.glorp, os.X_OK):
        sys.exit(f"{options.glorp} is not built: cmake --build build --target glorp")
    for mode in options.modes:
        if mode == "x11" and not xorg_available():
            print("x11: skipped, Xorg with a configuration of its own needs root")
            continue
        shares = []
        for run in range(options.runs):
            with tempfile.TemporaryDirectory(prefix="glorp-cpu-") as work:
                glorp_share, server_share = MODES[mode](options, work)
            shares.append((glorp_share, server_share))
            print(f"{mode} run {run + 1}: glorp {glorp_share:.1f} %, "
                  f"{'Xorg' if mode == 'x11' else 'sway'} {server_share:.1f} % of one core "
                  f"over {options.seconds:.0f} s", flush=True)
        glorps = [share[0] for share in shares]
        servers = [share[1] for share in shares]
        print(f"{mode}: glorp min {min(glorps):.1f} %, median {statistics.median(glorps):.1f} %; "
              f"server min {min(servers):.1f} %, median {statistics.median(servers):.1f} %")


if __name__ == "__main__":
    main()
