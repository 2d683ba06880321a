"""Display servers with several monitors for the end-to-end drivers and the
benchmarks: Xorg with the dummy driver laid out with xrandr, sway on its
headless backend (with or without Xwayland), and weston on its headless
backend, the last two run as an unprivileged user.

Standard library only; the drivers import it from this folder. Every server
is ended by its process id.
"""

import json
import os
import shutil
import subprocess
import tempfile

from screen_harness import XServer, parse_ppm, stop_process, unprivileged_user, wait_until

# Seconds a server gets to start and to take a layout; the machine may be busy.
START_SECONDS = 60


class Monitor:
    """One output: its name and its rectangle on the desktop."""

    def __init__(self, name, width, height, x, y, primary=False):
        self.name = name
        self.width, self.height = width, height
        self.x, self.y = x, y
        self.primary = primary

    def area(self):
        return self.x, self.y, self.width, self.height

    def __repr__(self):
        return f"{self.name} {self.width}x{self.height}+{self.x}+{self.y}"


# ---- Xorg with the dummy driver ---------------------------------------------------------------

DUMMY_CONFIG = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
EndSection
"""


def xorg_available():
    """Xorg runs with a configuration file of our own only for root."""
    return os.geteuid() == 0 and shutil.which("Xorg") is not None


class XorgDummy(XServer):
    """Xorg with the dummy driver, whose outputs DUMMY0, DUMMY1, ... take any
    mode that xrandr gives them."""

    def __init__(self, work):
        self.config = os.path.join(work, "xorg-dummy.conf")
        self.log_path = os.path.join(work, "xorg.log")
        with open(self.config, "w") as config:
            config.write(DUMMY_CONFIG)
        super().__init__(None, os.path.join(work, "xorg.out"))

    def command(self, size, number_fd):
        return ["Xorg", "-config", self.config, "-logfile", self.log_path, "-displayfd",
                str(number_fd), "-nolisten", "tcp", "-noreset", "-novtswitch"]

    def lay_out(self, monitors):
        """Shows the monitors (named DUMMY0, DUMMY1, ...) and switches every other output
        off; returns once the server reports that layout."""
        arguments = []
        for monitor in monitors:
            mode = f"glorp{monitor.width}x{monitor.height}"
            if mode not in self.run("xrandr"):
                self.run("xrandr", "--newmode", mode, *modeline(monitor.width, monitor.height))
            self.run("xrandr", "--addmode", monitor.name, mode)
            arguments += ["--output", monitor.name, "--mode", mode, "--pos",
                          f"{monitor.x}x{monitor.y}"] + (["--primary"] if monitor.primary else [])
        shown = {monitor.name for monitor in monitors}
        for name, *_ in self.monitors():
            if name not in shown:
                arguments += ["--output", name, "--off"]
        self.run("xrandr", *arguments)
        wanted = sorted((m.name, m.width, m.height, m.x, m.y, m.primary) for m in monitors)
        if wait_until(lambda: self.monitors() == wanted, START_SECONDS) is None:
            raise RuntimeError(f"xrandr did not take the layout {monitors}: {self.monitors()}")

    def monitors(self):
        """(name, width, height, x, y, primary) of each monitor the server reports."""
        found = []
        for line in self.run("xrandr", "--listmonitors").splitlines()[1:]:
            fields = line.split()
            size, _, place = fields[2].partition("+")
            width, height = (int(part.split("/")[0]) for part in size.split("x"))
            x, y = (int(part) for part in place.split("+"))
            found.append((fields[-1], width, height, x, y, "*" in fields[1]))
        return sorted(found)


def modeline(width, height):
    """Timings of a 60 Hz mode; the dummy driver takes them as they are."""
    total_width, total_height = width + 160, height + 30
    clock = total_width * total_height * 60 / 1e6
    return [f"{clock:.2f}", str(width), str(width + 48), str(width + 80), str(total_width),
            str(height), str(height + 3), str(height + 8), str(total_height), "-hsync", "+vsync"]


# ---- sway on its headless backend -------------------------------------------------------------

class Sway:
    """sway with its outputs on the headless backend, drawn by the pixman renderer, and no
    input devices. It and every client started through it run as an unprivileged user with
    a runtime folder of their own."""

    def __init__(self, work, monitors, xwayland=False):
        self.work = work
        user = unprivileged_user()
        self.uid, self.gid = ((os.getuid(), os.getgid()) if user is None
                              else (user.pw_uid, user.pw_gid))
        # Files the user reads: the clone that runs the tests may be closed to it.
        self.shared = tempfile.mkdtemp(prefix="glorp-sway-files-")
        os.chmod(self.shared, 0o755)
        self.runtime = tempfile.mkdtemp(prefix="glorp-sway-run-")
        os.chown(self.runtime, self.uid, self.gid)
        os.chmod(self.runtime, 0o700)
        self.process = None
        self.log = open(os.path.join(work, "sway.log"), "wb")
        base = {"HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
                "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        config = os.path.join(self.shared, "sway.conf")
        session = os.path.join(self.runtime, "session")
        with open(config, "w") as text:
            text.write(f"xwayland {'enable' if xwayland else 'disable'}\n"
                       # What clients need to find the compositor, written once it runs.
                       f"exec sh -c 'env > {session}.new && mv {session}.new {session}'\n")
        os.chmod(config, 0o644)
        self.process = self._popen(
            ["sway", "-c", config],
            dict(base, WLR_BACKENDS="headless", WLR_HEADLESS_OUTPUTS=str(len(monitors)),
                 WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"),
            self.log, self.log)
        found = wait_until(lambda: self.process.poll() is not None or os.path.exists(session),
                           START_SECONDS)
        if not found or self.process.poll() is not None:
            self.stop()
            raise RuntimeError(f"sway did not start; see {self.log.name}")
        with open(session) as text:
            told = dict(line.split("=", 1) for line in text.read().splitlines() if "=" in line)
        self.env = dict(base, WAYLAND_DISPLAY=told["WAYLAND_DISPLAY"], SWAYSOCK=told["SWAYSOCK"])
        self.display = told.get("DISPLAY") if xwayland else None
        self.monitors = self.lay_out(monitors)

    def _popen(self, command, env, stdout, stderr):
        as_user = {} if os.geteuid() != 0 else {"user": self.uid, "group": self.gid,
                                                "extra_groups": []}
        return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=stderr, cwd=self.shared, **as_user)

    def start(self, command, log_path, **env):
        """Starts a client as the user; env adds to (or, given None, takes from) its
        environment."""
        full = dict(self.env)
        for name, value in env.items():
            if value is None:
                full.pop(name, None)
            else:
                full[name] = value
        with open(log_path, "wb") as log:
            return self._popen(command, full, log, log)

    def run(self, *command, binary=False):
        """Runs a client to its end and returns its output ('' if it hangs)."""
        process = self._popen(command, self.env, subprocess.PIPE, subprocess.DEVNULL)
        try:
            out, _ = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            stop_process(process)
            return b"" if binary else ""
        return out if binary else out.decode("utf-8", "replace")

    def stage(self, path):
        """A copy of a file in a folder the user can read, executable."""
        copy = os.path.join(self.shared, os.path.basename(path))
        shutil.copyfile(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def outputs(self):
        """The outputs as sway reports them."""
        try:
            return json.loads(self.run("swaymsg", "-r", "-t", "get_outputs") or "[]")
        except json.JSONDecodeError:
            return []

    def lay_out(self, monitors):
        """Gives the outputs, in sway's order, the monitors' sizes and places; returns the
        monitors under sway's names once sway reports the layout."""
        names = sorted(output["name"] for output in self.outputs())
        if len(names) != len(monitors):
            raise RuntimeError(f"sway has the outputs {names}, not {len(monitors)}")
        placed = [Monitor(name, m.width, m.height, m.x, m.y, m.primary)
                  for name, m in zip(names, monitors)]
        for monitor in placed:
            self.run("swaymsg", "output", monitor.name, "mode",
                     f"{monitor.width}x{monitor.height}", "position", str(monitor.x),
                     str(monitor.y))

        def laid_out():
            rects = {o["name"]: o["rect"] for o in self.outputs()}
            return all(rects.get(m.name) == {"x": m.x, "y": m.y, "width": m.width,
                                             "height": m.height} for m in placed)

        if wait_until(laid_out, START_SECONDS) is None:
            raise RuntimeError(f"sway did not take the layout {placed}: {self.outputs()}")
        return placed

    def shells(self):
        """How each client window is connected to sway ("xdg_shell", "xwayland")."""
        try:
            tree = json.loads(self.run("swaymsg", "-r", "-t", "get_tree") or "{}")
        except json.JSONDecodeError:
            return []
        found = []
        nodes = [tree]
        while nodes:
            node = nodes.pop()
            if "shell" in node:
                found.append(node["shell"])
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return sorted(found)

    def screenshot(self, monitor):
        """One output as (width, height, RGB bytes)."""
        return parse_ppm(self.run("grim", "-o", monitor.name, "-t", "ppm", "-", binary=True))

    def press_key(self, key="space"):
        # The compositor takes wtype's keymap first.
        self.run("wtype", "-s", "300", "-k", key)

    def alive(self):
        return self.process.poll() is None and '"human_readable"' in self.run(
            "swaymsg", "-r", "-t", "get_version")

    def kill(self):
        """Takes the compositor away at once, as a crash would."""
        self.process.kill()
        self.process.wait()

    def stop(self):
        stop_process(self.process)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.shared, ignore_errors=True)


# ---- weston on its headless backend -----------------------------------------------------------

class Weston:
    """weston on its headless backend, which has no input seat, as an unprivileged user with a
    runtime folder of its own."""

    SOCKET = "glorp-weston"

    def __init__(self, work):
        user = unprivileged_user()
        self.uid, self.gid = ((os.getuid(), os.getgid()) if user is None
                              else (user.pw_uid, user.pw_gid))
        self.shared = tempfile.mkdtemp(prefix="glorp-weston-files-")
        os.chmod(self.shared, 0o755)
        self.runtime = tempfile.mkdtemp(prefix="glorp-weston-run-")
        os.chown(self.runtime, self.uid, self.gid)
        os.chmod(self.runtime, 0o700)
        self.log = open(os.path.join(work, "weston.log"), "wb")
        self.env = {"HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        self.process = self._popen(["weston", "--backend=headless-backend.so",
                                    f"--socket={self.SOCKET}", "--idle-time=0"],
                                   self.env, self.log)
        socket = os.path.join(self.runtime, self.SOCKET)
        if not wait_until(lambda: self.process.poll() is not None or os.path.exists(socket),
                          START_SECONDS) or self.process.poll() is not None:
            self.stop()
            raise RuntimeError(f"weston did not start; see {self.log.name}")
        self.env["WAYLAND_DISPLAY"] = self.SOCKET

    def _popen(self, command, env, log):
        as_user = {} if os.geteuid() != 0 else {"user": self.uid, "group": self.gid,
                                                "extra_groups": []}
        return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=log, cwd=self.shared, **as_user)

    def stage(self, path):
        """A copy of a file in a folder the user can read, executable."""
        copy = os.path.join(self.shared, os.path.basename(path))
        shutil.copyfile(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def start(self, command, log_path):
        with open(log_path, "wb") as log:
            return self._popen(command, self.env, log)

    def stop(self):
        stop_process(self.process)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.shared, ignore_errors=True)
