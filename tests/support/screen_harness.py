"""What the end-to-end drivers share: a private Xvfb, process handling, and
the reference frames and palette that screenshots are compared against.

Standard library only; the drivers import it from this folder.
"""

import hashlib
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import time

WIDTH, HEIGHT = 640, 480
FRAME_BYTES = WIDTH * HEIGHT
SCROLL_ROWS = 480
# Presentation covers the pixels two in from every edge.
INNER_LEFT, INNER_TOP, INNER_RIGHT, INNER_BOTTOM = 2, 2, 638, 478
BLACK = b"\0\0\0"


# ctest's code for a case that cannot run here (the tests' SKIP_RETURN_CODE).
SKIPPED = 77


class CaseFailure(Exception):
    pass


class Skip(Exception):
    """The case cannot run on this machine; the reason says why."""


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def run_case(cases, options, make_run):
    """Runs the case options.case names in a fresh work folder, with the Run that
    make_run(options) makes, and ends that run whatever happens; returns the exit code."""
    # Logs and screenshots of an earlier run would only mislead.
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    # A timeout or an interrupt still runs the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    started = time.monotonic()
    run = make_run(options)
    try:
        cases[options.case](run)
        result, outcome = 0, "ok"
    except Skip as reason:
        print(f"skipped: {reason}")
        result, outcome = SKIPPED, "skipped"
    except CaseFailure as failure:
        print(f"FAILED: {failure}; logs in {options.work}", file=sys.stderr)
        result, outcome = 1, "failed"
    finally:
        run.finish()
    print(f"{options.case}: {outcome} ({time.monotonic() - started:.1f} s)")
    return result


def unprivileged_user():
    """The account for programs that refuse to run as root or to start anything as root
    (sway, XScreenSaver's daemon): 'nobody' when the tests run as root, else None, the
    tests' own user."""
    if os.geteuid() != 0:
        return None
    return pwd.getpwnam("nobody")


def wait_until(predicate, seconds, interval=0.1):
    """Polls until predicate returns a true value, which is returned; None at the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def wait_for_exit(process, seconds):
    """The process's exit code, or None if it is still running after seconds."""
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        return None


def how_it_ended(process):
    """The exit code, or the signal that ended the process, in words."""
    if process.poll() is None:
        return "no end yet"
    if process.returncode < 0:
        return f"signal {signal.Signals(-process.returncode).name}"
    return f"exit code {process.returncode}"


def stop_process(process, seconds=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XServer:
    """An Xvfb of its own, on the first display number that is free, 24 bits deep unless
    told otherwise."""

    def __init__(self, size, log_path, depth=24):
        read_end, write_end = os.pipe()
        self.log = open(log_path, "wb")
        self.depth = depth
        self.process = subprocess.Popen(
            self.command(size, write_end), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number.isdigit():
            stop_process(self.process)
            raise RuntimeError(f"{self.command(size, write_end)[0]} did not start; see {log_path}")
        self.display = ":" + number
        # Clients started here see this server and nothing else.
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"):
            self.env.pop(name, None)

    def command(self, size, number_fd):
        """The server's command line; it writes its display number to number_fd when ready."""
        return ["Xvfb", "-displayfd", str(number_fd), "-screen", "0",
                f"{size[0]}x{size[1]}x{self.depth}", "-nolisten", "tcp", "-noreset"]

    def run(self, *command):
        """Runs an X client on this server and returns its output ('' if it hangs)."""
        try:
            return subprocess.run(command, env=self.env, capture_output=True, text=True,
                                  check=False, timeout=30).stdout
        except subprocess.TimeoutExpired:
            return ""

    def top_level_windows(self):
        """The ids of the mapped children of the root window."""
        tree = self.run("xwininfo", "-root", "-children")
        return {int(found, 16) for found in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.MULTILINE)
                if self.is_mapped(int(found, 16))}

    def is_mapped(self, window):
        return "IsViewable" in self.run("xwininfo", "-id", hex(window))

    def windows_named(self, name):
        """The ids of the mapped windows whose title is exactly name."""
        pattern = "^" + re.escape(name) + "$"
        return [int(line) for line in self.run("xdotool", "search", "--onlyvisible",
                                               "--name", pattern).split()]

    def geometry(self, window):
        values = dict(re.findall(r"^(\w+)=(-?\d+)$",
                                 self.run("xdotool", "getwindowgeometry", "--shell", str(window)),
                                 re.MULTILINE))
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def screen_state(self):
        """Size and depth of the screen, as a user of the X server sees them."""
        info = self.run("xdpyinfo")
        dimensions = re.search(r"dimensions:\s+(\d+x\d+) pixels", info)
        depth = re.search(r"depth of root window:\s+(\d+) planes", info)
        return (dimensions and dimensions.group(1), depth and depth.group(1))

    def screenshot(self):
        """The whole screen as (width, height, RGB bytes)."""
        data = subprocess.run(["import", "-display", self.display, "-window", "root",
                               "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
        return parse_ppm(data)

    def stop(self):
        stop_process(self.process)
        self.log.close()


def parse_ppm(data):
    """Reads a binary PPM (P6) with 8-bit samples."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    check(fields[0] == b"P6" and fields[3] == b"255", "the screenshot is not an 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:position + 1 + 3 * width * height]
    check(len(pixels) == 3 * width * height, "the screenshot is cut short")
    return width, height, pixels


def save_ppm(path, screenshot):
    width, height, pixels = screenshot
    with open(path, "wb") as image:
        image.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)


def read_palette(picture_path):
    """The picture's 256 colours widened to 8 bits, as 3-byte strings by index."""
    with open(picture_path, "rb") as picture:
        stored = picture.read(10 + 768)[10:]
    check(len(stored) == 768, f"{picture_path} holds no full palette")
    widened = bytes(((s & 63) << 2) | ((s & 63) >> 4) for s in stored)
    colours = [widened[3 * i:3 * i + 3] for i in range(256)]
    check(len(set(colours)) == 256, "the picture's palette colours are not all distinct")
    return colours


def reference_frames_command(frames_tool, picture, path):
    """glorp-frames rendering every scroll row's frame, raw, into path."""
    return [frames_tool, "--picture", picture, "--scroll", "0", "--count", str(SCROLL_ROWS),
            "--step", "10", "--format", "raw", "--out", path]


def inner_rectangle(frame):
    """The presented part of a 640x480 frame of palette indices, row after row."""
    return b"".join(frame[y * WIDTH + INNER_LEFT:y * WIDTH + INNER_RIGHT]
                    for y in range(INNER_TOP, INNER_BOTTOM))


def screen_indices(screenshot, origin, palette):
    """The inner rectangle of a 640x480 picture shown one to one at origin (x, y)
    of a screenshot, turned back into palette indices.

    Returns (indices, number of pixels whose colour is not in the palette)."""
    width, _, pixels = screenshot
    left, top = origin
    indices = bytearray()
    strangers = 0
    for y in range(top + INNER_TOP, top + INNER_BOTTOM):
        row = pixels[3 * (y * width + left + INNER_LEFT):3 * (y * width + left + INNER_RIGHT)]
        for x in range(0, len(row), 3):
            index = palette.get(row[x:x + 3])
            if index is None:
                strangers += 1
                index = 0
            indices.append(index)
    return bytes(indices), strangers


class ReferenceFrames:
    """Every scroll row's frame, as glorp-frames renders them; frames are read
    back from the file when needed rather than kept."""

    def __init__(self, path):
        self.path = path
        self.by_digest = {}
        self.by_table = {}
        with open(path, "rb") as frames:
            for scroll in range(SCROLL_ROWS):
                frame = frames.read(FRAME_BYTES)
                check(len(frame) == FRAME_BYTES, f"{path} holds fewer than {SCROLL_ROWS} frames")
                digest = hashlib.sha256(inner_rectangle(frame)).digest()
                self.by_digest.setdefault(digest, scroll)

    def frame(self, scroll):
        with open(self.path, "rb") as frames:
            frames.seek(scroll * FRAME_BYTES)
            return frames.read(FRAME_BYTES)

    def find(self, indices):
        """The scroll row whose inner rectangle equals indices, or None."""
        return self.by_digest.get(hashlib.sha256(indices).digest())

    def find_translated(self, classes, table):
        """The scroll row whose inner rectangle, its indices translated through table (a
        256-byte bytes.translate table), equals classes, or None."""
        if table not in self.by_table:
            digests = {}
            with open(self.path, "rb") as frames:
                for scroll in range(SCROLL_ROWS):
                    inner = inner_rectangle(frames.read(FRAME_BYTES)).translate(table)
                    digests.setdefault(hashlib.sha256(inner).digest(), scroll)
            self.by_table[table] = digests
        return self.by_table[table].get(hashlib.sha256(classes).digest())

    def nearest(self, indices):
        """(scroll row, number of differing pixels) of the closest frame."""
        shown = int.from_bytes(indices, "little")
        best = (None, len(indices) + 1)
        with open(self.path, "rb") as frames:
            for scroll in range(SCROLL_ROWS):
                inner = inner_rectangle(frames.read(FRAME_BYTES))
                same = (shown ^ int.from_bytes(inner, "little")).to_bytes(len(inner), "little")
                differing = len(inner) - same.count(0)
                if differing < best[1]:
                    best = (scroll, differing)
        return best


def fit_rect(output_width, output_height):
    """Where a 640x480 picture lies when fitted with its aspect ratio kept."""
    if output_width * HEIGHT > output_height * WIDTH:
        width, height = output_height * WIDTH // HEIGHT, output_height
    else:
        width, height = output_width, output_width * HEIGHT // WIDTH
    return (output_width - width) // 2, (output_height - height) // 2, width, height


def centre(position, fitted_size, picture_size):
    """The output position whose pixel shows picture position `position` at its centre."""
    return (2 * position + 1) * fitted_size // (2 * picture_size)


class Screen:
    """A rectangle of a screenshot where a 640x480 picture is shown fitted."""

    def __init__(self, shot, area, palette):
        self.width, _, self.pixels = shot
        self.area = area  # x, y, width, height of the output the picture is fitted to
        self.fit = fit_rect(area[2], area[3])
        self.index_of = {colour: index for index, colour in enumerate(palette)}

    def pixel(self, x, y):
        """The colour at a position of the output."""
        at = 3 * ((self.area[1] + y) * self.width + self.area[0] + x)
        return self.pixels[at:at + 3]

    def shown(self, x, y):
        """The colour that the output shows for picture pixel (x, y), at its centre."""
        fx, fy, fw, fh = self.fit
        return self.pixel(fx + centre(x, fw, WIDTH), fy + centre(y, fh, HEIGHT))

    def inner_indices(self):
        """The picture's inner rectangle read back as palette indices (None if a colour is not
        in the palette)."""
        indices = bytearray()
        for y in range(INNER_TOP, INNER_BOTTOM):
            for x in range(INNER_LEFT, INNER_RIGHT):
                index = self.index_of.get(self.shown(x, y))
                if index is None:
                    return None
                indices.append(index)
        return bytes(indices)

    def inner_classes(self, quantize, class_of):
        """As inner_indices, with each colour quantized and named by class_of."""
        classes = bytearray()
        for y in range(INNER_TOP, INNER_BOTTOM):
            for x in range(INNER_LEFT, INNER_RIGHT):
                found = class_of.get(quantize(self.shown(x, y)))
                if found is None:
                    return None
                classes.append(found)
        return bytes(classes)

    def band_is_black(self):
        """Whether the two rows and columns around the inner rectangle show black."""
        band = [(x, y) for y in range(HEIGHT) for x in (0, 1, WIDTH - 2, WIDTH - 1)]
        band += [(x, y) for x in range(WIDTH) for y in (0, 1, HEIGHT - 2, HEIGHT - 1)]
        return all(self.shown(x, y) == BLACK for x, y in band)


def wait_for_picture(process, take_screenshot, area, palette, frames, seconds, log, last_path):
    """Waits until a screenshot of the area shows one of the reference frames, and returns
    (scroll row, the Screen of that screenshot). take_screenshot returns (width, height, RGB
    bytes); log names the process's log, read when it ends early; the last screenshot is saved
    to last_path when none matched."""
    found = {}

    def matching_frame():
        if process.poll() is not None:
            with open(log, "rb") as said:
                raise CaseFailure(f"glorp ended with {how_it_ended(process)}: "
                                  f"{said.read().decode('utf-8', 'replace')!r}")
        screen = Screen(take_screenshot(), area, palette)
        found["screen"] = screen
        indices = screen.inner_indices()
        scroll = frames.find(indices) if indices is not None else None
        return (scroll, screen) if scroll is not None else None

    matched = wait_until(matching_frame, seconds)
    if matched is None:
        screen = found["screen"]
        save_ppm(last_path, (screen.width, len(screen.pixels) // 3 // screen.width, screen.pixels))
        raise CaseFailure(f"no screenshot matched a frame within {seconds} s "
                          f"(last one: {last_path})")
    return matched
