#!/usr/bin/env python3
"""Runs the native glorp on real desktops with two monitors and checks what a
user sees.

One case per run (--case), each on display servers of its own:

- xorg_two_monitors: Xorg with the dummy driver, no window manager, two
  outputs of different sizes laid out with xrandr, once with the primary at
  0,0 and once with the primary right of the other, lower one: on each
  monitor the fitted rectangle equals, through the palette, one of the
  frames glorp-frames renders, with black bars beside it; a key ends the
  first run and a pointer move the second, with exit code 0.
- sway_wayland: sway on its headless backend with two outputs, glorp on
  Wayland: both outputs show exact frames fitted between black bars, a key
  ends the run with 0, and sway is still running afterwards.
- sway_x11: the same sway with Xwayland and glorp on X11 under sway's window
  management: both outputs covered with exact frames, a key ends it with 0.
- xorg_monitors_change: Xorg with the dummy driver, two monitors and no
  window manager, changed during the run: a third output switched on shows
  exact frames; the second output's mode changed to 1024x768 is fitted
  anew; the second output switched off and on again is covered again; the
  output under the pointer switched off does not end the run (the server's
  move of the pointer is no user's), and a key then ends it with 0.
- xorg_openbox, xorg_xfwm4: the same two monitors under a window manager: a
  window that opens mid-run and takes the focus gets no key, both monitors
  keep animating, the second output switched off and on again is covered
  again, and a key ends glorp with 0.
- xorg_icewm: under icewm, whose taskbar sits at the bottom of the primary
  monitor, both monitors show nothing but the picture between black bars.
- sway_new_output: sway with two outputs, a third made mid-run with
  swaymsg create_output shows exact frames.
- weston_headless: weston's headless backend has no input seat: glorp does
  not crash; it ends with 0 and one line.
- display_loss: the X server killed under glorp, and the compositor killed
  under glorp: each time glorp ends within a second with exit code 0 and one
  line on stderr saying that the display went away.

Every process started here is ended by its id at the end. Runs on X have no
session bus, and after each of them no process that glorp started is left.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop_servers import Monitor, Sway, Weston, XorgDummy, xorg_available  # noqa: E402
from screen_harness import (  # noqa: E402
    HEIGHT, WIDTH, CaseFailure, ReferenceFrames, Skip, XServer, check, how_it_ended,
    read_palette, reference_frames_command, run_case, stop_process, wait_for_exit, wait_until,
    wait_for_picture)

# Deadlines, generous: the machine may be busy with other builds and tests.
FRAMES_SECONDS = 60
# A window manager gives a new window the focus within this, if at all.
FOCUS_SECONDS = 5
# A key press, a pointer move or the display's loss ends the run within this.
END_SECONDS = 1.0
# How long another window may show above ours before glorp raises them again.
COVER_SECONDS = 0.5

# Two monitors of different sizes; in the second layout the primary one is
# right of the other and the other sits lower.
SIDE_BY_SIDE = [Monitor("DUMMY0", 1920, 1080, 0, 0, primary=True),
                Monitor("DUMMY1", 1280, 1024, 1920, 0)]
PRIMARY_RIGHT = [Monitor("DUMMY0", 1024, 768, 0, 312),
                 Monitor("DUMMY1", 1920, 1080, 1024, 0, primary=True)]


class Run:
    """What one case needs: glorp, the reference frames, and the servers to end."""

    def __init__(self, options):
        self.options = options
        self.servers = []
        self.processes = []
        self.temporary = tempfile.mkdtemp(prefix="glorp-desktops-")
        self.palette = read_palette(options.picture)
        self._frames = None

    def frames(self):
        if self._frames is None:
            path = os.path.join(self.temporary, "frames.raw")
            subprocess.run(reference_frames_command(self.options.frames_tool,
                                                    self.options.picture, path),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            self._frames = ReferenceFrames(path)
        return self._frames

    def log_path(self, name):
        return os.path.join(self.options.work, name + ".log")

    def log_of(self, name):
        with open(self.log_path(name), "rb") as log:
            return log.read().decode("utf-8", "replace")

    def started(self, server):
        self.servers.append(server)
        return server

    def start_on_x(self, xserver, name, env=None):
        with open(self.log_path(name), "wb") as log:
            process = subprocess.Popen([self.options.glorp, "/s"], env=env or xserver.env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def start_on_sway(self, sway, name, **env):
        process = sway.start([sway.stage(self.options.glorp), "/s"], self.log_path(name), **env)
        self.processes.append(process)
        return process

    def shows_picture(self, glorp, take_screenshot, monitor, area, name):
        """Waits for a frame on the monitor and checks the bars beside it; returns the scroll
        row shown. A window that has just come above ours (icewm's taskbar mapped late, a
        window that took the focus) may show in the bars until glorp has heard of it and
        raised its windows again, so the bars have COVER_SECONDS to turn black."""
        deadline = time.monotonic() + COVER_SECONDS
        while True:
            scroll, screen = wait_for_picture(
                glorp, take_screenshot, area, self.palette, self.frames(), FRAMES_SECONDS,
                self.log_path(name),
                os.path.join(self.options.work, f"{name}-{monitor.name}.ppm"))
            if (screen.band_is_black() and bars_are_black(screen)) or \
                    time.monotonic() >= deadline:
                break
        check(screen.band_is_black(), f"{monitor}: the band around the picture is not black")
        check(bars_are_black(screen), f"{monitor}: the bars beside the picture are not black")
        return scroll

    def finish(self):
        for process in self.processes:
            stop_process(process)
        for server in reversed(self.servers):
            server.stop()
        shutil.rmtree(self.temporary, ignore_errors=True)


def bars_are_black(screen):
    """Whether everything of the screen's area outside the fitted picture is black."""
    x, y, width, height = screen.area
    fx, fy, fw, fh = screen.fit
    for row in range(height):
        at = 3 * ((y + row) * screen.width + x)
        line = screen.pixels[at:at + 3 * width]
        if fy <= row < fy + fh:
            outside = line[:3 * fx] + line[3 * (fx + fw):]
        else:
            outside = line
        if outside.count(0) != len(outside):
            return False
    return True


def processes_on(display):
    """pid -> command name of every process that has DISPLAY=display in its environment:
    whatever glorp starts inherits it."""
    wanted = f"DISPLAY={display}".encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/comm") as comm:
                found[int(entry)] = comm.read().strip()
        except OSError:
            continue
    return found


def without_session_bus(env, work):
    """env as on a desktop where no D-Bus session bus runs."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(env, XDG_RUNTIME_DIR=runtime)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def nothing_left(xserver, before, what):
    """Checks that, glorp having ended, no process it started on the X server remains:
    before lists those that ran there before it started."""
    def left():
        return {pid: name for pid, name in processes_on(xserver.display).items()
                if pid not in before}

    still = wait_until(lambda: not left(), END_SECONDS)
    check(still is not None, f"after {what} these processes are left: {left()}")


# ---- Cases --------------------------------------------------------------------

def xorg_two_monitors(run):
    if not xorg_available():
        raise Skip("Xorg runs with a configuration of its own only as root")
    for layout, ending in ((SIDE_BY_SIDE, "key"), (PRIMARY_RIGHT, "pointer")):
        xserver = run.started(XorgDummy(run.options.work))
        xserver.lay_out(layout)
        name = f"xorg-{ending}"
        glorp = run.start_on_x(xserver, name)
        rows = [run.shows_picture(glorp, xserver.screenshot, monitor, monitor.area(), name)
                for monitor in layout]
        print(f"  {', '.join(map(str, layout))}: frames of scroll rows {rows}")
        if ending == "key":
            xserver.run("xdotool", "key", "space")
        else:
            # The first reported position is only recorded.
            xserver.run("xdotool", "mousemove", "100", "500")
            if wait_for_exit(glorp, END_SECONDS) is None:
                xserver.run("xdotool", "mousemove", "300", "600")
        code = wait_for_exit(glorp, END_SECONDS)
        check(code == 0, f"after a {ending} glorp ended with {how_it_ended(glorp)}, not 0 "
              f"within {END_SECONDS} s")
        xserver.stop()
        run.servers.remove(xserver)


def animates(run, glorp, take_screenshot, monitor, area, name):
    """Checks that the monitor shows exact frames of two different scroll rows."""
    first = run.shows_picture(glorp, take_screenshot, monitor, area, name)
    again = first
    deadline = time.monotonic() + FRAMES_SECONDS
    while again == first and time.monotonic() < deadline:
        again = run.shows_picture(glorp, take_screenshot, monitor, area, name)
    check(again != first, f"{monitor}: the picture stays at scroll row {first}")
    return first, again


def covered_within(run, glorp, xserver, monitor, name, what):
    """Waits for exact frames on the monitor and says how long that took."""
    started = time.monotonic()
    row = run.shows_picture(glorp, xserver.screenshot, monitor, monitor.area(), name)
    print(f"  {what}: {monitor} shows scroll row {row} after "
          f"{time.monotonic() - started:.2f} s")


def ends_with_key(run, glorp, press, name, what):
    press()
    code = wait_for_exit(glorp, END_SECONDS)
    check(code == 0, f"after a key ({what}) glorp ended with {how_it_ended(glorp)}, not 0 "
          f"within {END_SECONDS} s: {run.log_of(name)!r}")


def xorg_monitors_change(run):
    if not xorg_available():
        raise Skip("Xorg runs with a configuration of its own only as root")
    xserver = run.started(XorgDummy(run.options.work))
    xserver.lay_out(SIDE_BY_SIDE)
    # The pointer rests on the second monitor from before the start.
    xserver.run("xdotool", "mousemove", "2400", "500")
    before = processes_on(xserver.display)
    name = "monitors-change"
    glorp = run.start_on_x(xserver, name, without_session_bus(xserver.env, run.options.work))
    for monitor in SIDE_BY_SIDE:
        run.shows_picture(glorp, xserver.screenshot, monitor, monitor.area(), name)

    third = Monitor("DUMMY2", 1024, 768, 3200, 0)
    xserver.lay_out(SIDE_BY_SIDE + [third])
    covered_within(run, glorp, xserver, third, name, "a third output switched on")

    smaller = Monitor("DUMMY1", 1024, 768, 1920, 0)
    xserver.lay_out([SIDE_BY_SIDE[0], smaller, third])
    covered_within(run, glorp, xserver, smaller, name, "the second output at 1024x768")

    # Switched off under the pointer, which the server then moves elsewhere.
    xserver.lay_out([SIDE_BY_SIDE[0], third])
    check(wait_for_exit(glorp, 2 * END_SECONDS) is None,
          f"switching off the output under the pointer ended glorp with {how_it_ended(glorp)}")
    xserver.lay_out([SIDE_BY_SIDE[0], smaller, third])
    covered_within(run, glorp, xserver, smaller, name, "the second output off and on")

    ends_with_key(run, glorp, lambda: xserver.run("xdotool", "key", "space"), name,
                  "no window manager")
    nothing_left(xserver, before, "the run without a window manager")


WINDOW_MANAGERS = {
    "openbox": ["openbox"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "icewm": ["icewm"],
}


def start_window_manager(run, xserver, name, env):
    """Starts the window manager and waits until it announces itself on the root."""
    with open(run.log_path(name), "wb") as log:
        manager = subprocess.Popen(WINDOW_MANAGERS[name], env=env, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=log)
    run.processes.append(manager)
    if wait_until(lambda: "window id #" in xserver.run("xprop", "-root",
                                                       "_NET_SUPPORTING_WM_CHECK"),
                  FRAMES_SECONDS) is None:
        raise CaseFailure(f"{name} did not start: {run.log_of(name)!r}")
    return manager


def under_window_manager(run, manager):
    """glorp on two monitors under the window manager: a window that opens mid-run asks for
    the focus and must get no key; both monitors keep animating; the second monitor switched
    off and on again is covered again; a key ends glorp with 0."""
    if not xorg_available():
        raise Skip("Xorg runs with a configuration of its own only as root")
    if shutil.which(WINDOW_MANAGERS[manager][0]) is None:
        raise Skip(f"{manager} is not installed")
    xserver = run.started(XorgDummy(run.options.work))
    xserver.lay_out(SIDE_BY_SIDE)
    env = without_session_bus(xserver.env, run.options.work)
    start_window_manager(run, xserver, manager, env)
    before = processes_on(xserver.display)
    name = f"glorp-{manager}"
    glorp = run.start_on_x(xserver, name, env)
    for monitor in SIDE_BY_SIDE:
        run.shows_picture(glorp, xserver.screenshot, monitor, monitor.area(), name)

    # A window that takes the focus when it opens, and tells of every key it gets.
    keys_path = run.log_path("xev")
    with open(keys_path, "wb") as keys:
        other = subprocess.Popen(["xev", "-event", "keyboard", "-name", "other"], env=env,
                                 stdin=subprocess.DEVNULL, stdout=keys, stderr=keys)
    run.processes.append(other)
    focused = wait_until(lambda: xserver.windows_named("other") and
                         xserver.run("xdotool", "getwindowfocus").strip() in
                         {str(w) for w in xserver.windows_named("other")}, FOCUS_SECONDS)
    print(f"  {manager}: the other window {'took' if focused else 'did not take'} the focus")
    for monitor in SIDE_BY_SIDE:
        rows = animates(run, glorp, xserver.screenshot, monitor, monitor.area(), name)
        print(f"  {manager}: {monitor} animates, scroll rows {rows}")

    xserver.lay_out(SIDE_BY_SIDE[:1])
    xserver.lay_out(SIDE_BY_SIDE)
    covered_within(run, glorp, xserver, SIDE_BY_SIDE[1], name, f"{manager}, off and on")

    ends_with_key(run, glorp, lambda: xserver.run("xdotool", "key", "space"), name, manager)
    with open(keys_path, "rb") as keys:
        told = keys.read().decode("utf-8", "replace")
    check("KeyPress" not in told and "KeyRelease" not in told,
          f"under {manager} the window that took the focus got keys: {told!r}")
    nothing_left(xserver, set(before) | {other.pid}, f"the run under {manager}")


def xorg_openbox(run):
    under_window_manager(run, "openbox")


def xorg_xfwm4(run):
    under_window_manager(run, "xfwm4")


def xorg_icewm(run):
    """icewm's taskbar sits at the bottom of the primary monitor: none of it may show."""
    if not xorg_available():
        raise Skip("Xorg runs with a configuration of its own only as root")
    if shutil.which("icewm") is None:
        raise Skip("icewm is not installed")
    xserver = run.started(XorgDummy(run.options.work))
    xserver.lay_out(SIDE_BY_SIDE)
    env = without_session_bus(xserver.env, run.options.work)
    start_window_manager(run, xserver, "icewm", env)
    before = processes_on(xserver.display)
    glorp = run.start_on_x(xserver, "glorp-icewm", env)
    for monitor in SIDE_BY_SIDE:
        animates(run, glorp, xserver.screenshot, monitor, monitor.area(), "glorp-icewm")
    ends_with_key(run, glorp, lambda: xserver.run("xdotool", "key", "space"), "glorp-icewm",
                  "icewm")
    nothing_left(xserver, before, "the run under icewm")


TWO_OUTPUTS = [Monitor("", 1920, 1080, 0, 0), Monitor("", 1280, 1024, 1920, 0)]


def on_sway(run, name, xwayland, driver, shell):
    """glorp in a sway session, with Xwayland's DISPLAY too when xwayland is set and
    SDL_VIDEODRIVER set to driver unless it is None; its windows must be sway's clients
    of the given kind ("xdg_shell" natively, "xwayland" through X11)."""
    sway = run.started(Sway(run.options.work, TWO_OUTPUTS, xwayland=xwayland))
    env = {"DISPLAY": sway.display} if xwayland else {}
    if driver is not None:
        env["SDL_VIDEODRIVER"] = driver
    glorp = run.start_on_sway(sway, name, **env)
    rows = [run.shows_picture(glorp, lambda m=monitor: sway.screenshot(m), monitor,
                              (0, 0, monitor.width, monitor.height), name)
            for monitor in sway.monitors]
    print(f"  {', '.join(map(str, sway.monitors))}: frames of scroll rows {rows}")
    shells = sway.shells()
    check(shells and set(shells) == {shell},
          f"glorp's windows are sway clients of the kinds {shells}, not only {shell}")
    sway.press_key()
    code = wait_for_exit(glorp, END_SECONDS)
    check(code == 0, f"after a key glorp ended with {how_it_ended(glorp)}, not 0 "
          f"within {END_SECONDS} s: {run.log_of(name)!r}")
    check(sway.alive(), f"sway did not outlive glorp ({how_it_ended(sway.process)})")


def sway_wayland(run):
    on_sway(run, "wayland", xwayland=False, driver=None, shell="xdg_shell")


def sway_session(run):
    # Both DISPLAY and WAYLAND_DISPLAY, as in a desktop session: native Wayland.
    on_sway(run, "session", xwayland=True, driver=None, shell="xdg_shell")


def sway_x11(run):
    # On X11 as a Wayland session's programs get it when asked for.
    on_sway(run, "x11", xwayland=True, driver="x11", shell="xwayland")


def sway_new_output(run):
    sway = run.started(Sway(run.options.work, TWO_OUTPUTS))
    name = "new-output"
    glorp = run.start_on_sway(sway, name)
    for monitor in sway.monitors:
        run.shows_picture(glorp, lambda m=monitor: sway.screenshot(m), monitor,
                          (0, 0, monitor.width, monitor.height), name)
    known = {monitor.name for monitor in sway.monitors}
    sway.run("swaymsg", "create_output")
    new = wait_until(lambda: [o for o in sway.outputs() if o["name"] not in known and
                              o.get("active")], FRAMES_SECONDS)
    check(new, f"sway made no output: {sway.outputs()}")
    rect = new[0]["rect"]
    monitor = Monitor(new[0]["name"], rect["width"], rect["height"], rect["x"], rect["y"])
    started = time.monotonic()
    row = run.shows_picture(glorp, lambda: sway.screenshot(monitor), monitor,
                            (0, 0, monitor.width, monitor.height), name)
    print(f"  a new output: {monitor} shows scroll row {row} after "
          f"{time.monotonic() - started:.2f} s")
    ends_with_key(run, glorp, sway.press_key, name, "sway")


def weston_headless(run):
    if shutil.which("weston") is None:
        raise Skip("weston is not installed")
    weston = run.started(Weston(run.options.work))
    glorp = weston.start([weston.stage(run.options.glorp), "/s"], run.log_path("weston-glorp"))
    run.processes.append(glorp)
    code = wait_for_exit(glorp, FRAMES_SECONDS)
    said = run.log_of("weston-glorp")
    print(f"  weston headless: exit code {code}, stderr {said!r}")
    check(code == 0, f"on weston's headless backend glorp ended with {how_it_ended(glorp)}, "
          f"not 0: {said!r}")
    check(said.count("\n") == 1 and said.endswith("\n"),
          f"on weston's headless backend glorp did not say why in one line: {said!r}")


def display_loss(run):
    # The X server killed under glorp.
    xserver = run.started(XServer((WIDTH, HEIGHT), os.path.join(run.options.work, "xvfb.log")))
    glorp = run.start_on_x(xserver, "x-lost")
    run.shows_picture(glorp, xserver.screenshot, Monitor("screen", WIDTH, HEIGHT, 0, 0),
                      (0, 0, WIDTH, HEIGHT), "x-lost")
    xserver.process.kill()
    ends_on_loss(run, glorp, "x-lost", "the X server")

    # The compositor killed under glorp.
    sway = run.started(Sway(run.options.work, TWO_OUTPUTS[:1]))
    glorp = run.start_on_sway(sway, "wayland-lost")
    monitor = sway.monitors[0]
    run.shows_picture(glorp, lambda: sway.screenshot(monitor), monitor,
                      (0, 0, monitor.width, monitor.height), "wayland-lost")
    sway.kill()
    ends_on_loss(run, glorp, "wayland-lost", "the compositor")


def ends_on_loss(run, glorp, name, what):
    started = time.monotonic()
    code = wait_for_exit(glorp, END_SECONDS)
    check(code is not None, f"with {what} gone glorp still runs after {END_SECONDS} s")
    said = run.log_of(name)
    print(f"  {what} gone: exit code {code} after {time.monotonic() - started:.2f} s, "
          f"stderr {said!r}")
    check(code == 0, f"with {what} gone glorp ended with {how_it_ended(glorp)}, not 0")
    check(said.count("\n") == 1 and said.endswith("\n") and "display" in said,
          f"with {what} gone glorp did not say so in one line: {said!r}")


CASES = {
    "xorg_monitors_change": xorg_monitors_change,
    "xorg_openbox": xorg_openbox,
    "xorg_xfwm4": xorg_xfwm4,
    "xorg_icewm": xorg_icewm,
    "xorg_two_monitors": xorg_two_monitors,
    "sway_wayland": sway_wayland,
    "sway_session": sway_session,
    "sway_x11": sway_x11,
    "sway_new_output": sway_new_output,
    "weston_headless": weston_headless,
    "display_loss": display_loss,
}


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--glorp", required=True, help="the native glorp")
    parser.add_argument("--frames-tool", required=True, help="glorp-frames")
    parser.add_argument("--picture", required=True, help="the picture embedded in glorp")
    parser.add_argument("--work", required=True, help="folder for logs and screenshots")
    return parser.parse_args()


def main():
    return run_case(CASES, parse_options(), Run)


if __name__ == "__main__":
    sys.exit(main())
