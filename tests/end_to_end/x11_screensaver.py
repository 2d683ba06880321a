#!/usr/bin/env python3
"""Runs the native glorp on a private Xvfb and checks what a user sees.

One case per run (--case), each on an X server of its own:

- frames: on a 640x480 screen the picture fills the screen one to one: the
  inner 636x476 rectangle equals, through the picture's palette, one of the
  480 frames glorp-frames renders, the animation moves on, and the two-pixel
  band around it is black.
- input: a key press ends the run with exit code 0 within a second; so does a
  pointer move after the first reported position; a click without a move
  does not.
- quick_exits: the configuration and preview tokens end at once with exit
  code 1, map no window and never open the display.
- no_display: without any display glorp says why on stderr and ends with 0.
- scaled: on 1920x1080 and 3840x2160 screens the picture is scaled to
  1440x1080 and 2880x2160 between black bars, crisp: every pixel shows the
  picture pixel under its centre, through the X server's scaling and through
  our own scaler (GLORP_X11_PRESENT=scaler).
- xscreensaver_window: with XSCREENSAVER_WINDOW naming a window, the frames
  appear in that window, scaled to its size, follow it when it is resized,
  and glorp maps no window of its own.
- xscreensaver_scaled: the handed-over window on a 3840x2160 screen, resized
  to 1920x1080, 3840x2160 and sizes that the server's fixed-point scaling
  has to draw in several runs: every pixel exact, as in scaled.
- depths: on screens 16, 24 and 30 bits deep the fitted rectangle equals a
  reference frame through the palette, compared at the screen's precision;
  an 8-bit screen and an InputOnly handed-over window are refused in one
  line.
- xscreensaver_resizes: glorp in that window lives through quick resizes down
  to 1x1 and beyond the screen's size, still fits the picture to the window
  afterwards, and ends in silence with exit code 0 when the window is destroyed.
- xscreensaver_early_destroy: the window destroyed while glorp is still
  starting, at several moments from at once to about when the first frame
  appears: glorp ends with exit code 0 every time, never by a signal or an X
  error.
- picture_option: glorp --picture with a picture that glorp-picture made from
  an image shows the frames that glorp-frames --picture renders from it, and
  so does glorp --picture with the image itself, converted at start-up.
- native_options: --help prints the usage and ends with 0 without opening
  the display; a broken --picture file is reported in one line and the
  built-in picture shown; --window-id, -root and options glorp does not
  know still run it.
- backend: the SDL backend's tests on a real X server.
- sanitized: glorp built with AddressSanitizer and UndefinedBehaviorSanitizer
  runs through start-up, shows frames and ends on a key press with exit code
  0 and no sanitizer report, leaks at exit included.

Every process started here is ended by its id at the end.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_harness import (  # noqa: E402
    BLACK, HEIGHT, INNER_BOTTOM, INNER_LEFT, INNER_RIGHT, INNER_TOP, WIDTH, CaseFailure,
    ReferenceFrames, Screen, XServer, check, how_it_ended, read_palette,
    reference_frames_command, run_case, save_ppm, stop_process, wait_for_exit, wait_until)

# Deadlines, generous: the machine may be busy with other builds and tests.
START_SECONDS = 60
FRAMES_SECONDS = 60
QUICK_EXIT_SECONDS = 30
# A key press or a move ends the run within this.
END_SECONDS = 1.0
SANITIZED_END_SECONDS = 30


def under_centre(position, output_size, picture_size):
    """The picture position under the centre of an output position."""
    return (2 * position + 1) * picture_size // (2 * output_size)


def quantizer(bits):
    """A function that rounds an RGB colour to (red, green, blue) bits of precision."""
    levels = [(1 << b) - 1 for b in bits]
    return lambda colour: tuple((c * top * 2 + 255) // 510 for c, top in zip(colour, levels))


class Run:
    """What one case needs: its X server, glorp, the reference frames."""

    def __init__(self, options):
        self.options = options
        self.xserver = None
        self.processes = []
        self.temporary = tempfile.mkdtemp(prefix="glorp-x11-")
        self.palette = read_palette(options.picture)
        self._frames = {}

    def frames(self, picture=None):
        """The reference frames of a picture file, by default the embedded picture's."""
        picture = picture or self.options.picture
        if picture not in self._frames:
            path = os.path.join(self.temporary, f"frames-{len(self._frames)}.raw")
            subprocess.run(reference_frames_command(self.options.frames_tool, picture, path),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            self._frames[picture] = ReferenceFrames(path)
        return self._frames[picture]

    def start_xserver(self, size, depth=24):
        if self.xserver is not None:
            self.xserver.stop()
        self.xserver = XServer(size, os.path.join(self.options.work, "xvfb.log"), depth)

    def start(self, name, arguments, env=None):
        log = open(os.path.join(self.options.work, name + ".log"), "wb")
        process = subprocess.Popen([self.options.glorp, *arguments],
                                   env=env if env is not None else self.xserver.env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        self.processes.append(process)
        return process

    def log_of(self, name):
        with open(os.path.join(self.options.work, name + ".log"), "rb") as log:
            return log.read().decode("utf-8", "replace")

    def wait_for_picture(self, process, area, name, shot_name=None, picture=None):
        """Waits until a screenshot of the area shows one of the reference frames of picture
        (by default the embedded one), and returns (scroll row, the Screen of that screenshot).
        name is the process's log."""
        found = {}
        palette = read_palette(picture) if picture else self.palette

        def matching_frame():
            check(process.poll() is None,
                  f"glorp ended with {how_it_ended(process)}: {self.log_of(name)!r}")
            screen = Screen(self.xserver.screenshot(), area, palette)
            found["screen"] = screen
            indices = screen.inner_indices()
            scroll = self.frames(picture).find(indices) if indices is not None else None
            return (scroll, screen) if scroll is not None else None

        matched = wait_until(matching_frame, FRAMES_SECONDS)
        if matched is None:
            path = os.path.join(self.options.work, (shot_name or name) + "-last.ppm")
            screen = found["screen"]
            save_ppm(path, (screen.width, len(screen.pixels) // 3 // screen.width, screen.pixels))
            raise CaseFailure(f"no screenshot matched a frame within {FRAMES_SECONDS} s "
                              f"(last one: {path})")
        return matched

    def exit_or_more_frames(self, process, name, count=2):
        """Watches glorp after input was sent: its exit code once it ends, or None once the
        screen has changed count times. Only glorp draws on the screen. The input was on the
        X server before the first screenshot, so it waits in glorp's connection once the first
        change is on the screen (SDL waits for the server after each frame), and glorp reads
        its input before drawing the next one."""
        progress = {"shot": None, "changes": 0}

        def ended_or_drawn():
            code = process.poll()
            if code is not None:
                return ("ended", code)
            shot = self.xserver.screenshot()
            if shot != progress["shot"]:
                progress["changes"] += progress["shot"] is not None
                progress["shot"] = shot
            return ("drawing", None) if progress["changes"] >= count else None

        outcome = wait_until(ended_or_drawn, FRAMES_SECONDS, interval=0.02)
        check(outcome is not None,
              f"glorp neither ended nor drew {count} more frames within {FRAMES_SECONDS} s: "
              f"{self.log_of(name)!r}")
        return outcome[1]

    def wait_for_quantized(self, process, area, name, bits):
        """As wait_for_picture, with colours compared at the screen's precision: bits per red,
        green and blue channel. Returns the scroll row and the Screen."""
        quantize = quantizer(bits)
        class_of = {}
        table = bytearray(256)
        for index, colour in enumerate(self.palette):
            table[index] = class_of.setdefault(quantize(colour), index)
        table = bytes(table)
        found = {}

        def matching_frame():
            check(process.poll() is None,
                  f"glorp ended with {how_it_ended(process)}: {self.log_of(name)!r}")
            screen = Screen(self.xserver.screenshot(), area, self.palette)
            found["screen"] = screen
            classes = screen.inner_classes(quantize, class_of)
            scroll = self.frames().find_translated(classes, table) if classes else None
            return (scroll, screen) if scroll is not None else None

        matched = wait_until(matching_frame, FRAMES_SECONDS)
        if matched is None:
            path = os.path.join(self.options.work, name + "-last.ppm")
            screen = found["screen"]
            save_ppm(path, (screen.width, len(screen.pixels) // 3 // screen.width, screen.pixels))
            raise CaseFailure(f"no screenshot matched a frame within {FRAMES_SECONDS} s "
                              f"(last one: {path})")
        return matched

    def finish(self):
        for process in self.processes:
            stop_process(process)
        if self.xserver is not None:
            self.xserver.stop()
        shutil.rmtree(self.temporary, ignore_errors=True)


# ---- Cases --------------------------------------------------------------------

def frames(run):
    run.start_xserver((WIDTH, HEIGHT))
    glorp = run.start("frames", ["/s"])
    first, screen = run.wait_for_picture(glorp, (0, 0, WIDTH, HEIGHT), "frames")
    check(screen.fit == (0, 0, WIDTH, HEIGHT), "the picture is not shown one to one")
    check(screen.band_is_black(), "the two-pixel band around the picture is not black")
    # The animation moves on.
    second = first
    deadline = time.monotonic() + FRAMES_SECONDS
    while second == first and time.monotonic() < deadline:
        second, _ = run.wait_for_picture(glorp, (0, 0, WIDTH, HEIGHT), "frames")
    check(second != first, f"the picture stayed at scroll row {first}")
    print(f"  screenshots matched the frames of scroll rows {first} and {second}")


def input_events(run):
    run.start_xserver((WIDTH, HEIGHT))
    area = (0, 0, WIDTH, HEIGHT)

    glorp = run.start("key", ["/s"])
    run.wait_for_picture(glorp, area, "key")
    run.xserver.run("xdotool", "key", "space")
    code = wait_for_exit(glorp, END_SECONDS)
    check(code is not None, f"a key press did not end glorp within {END_SECONDS} s")
    check(code == 0, f"after a key press glorp ended with exit code {code}, not 0")

    glorp = run.start("pointer", ["/s"])
    run.wait_for_picture(glorp, area, "pointer")
    run.xserver.run("xdotool", "click", "1")
    check(run.exit_or_more_frames(glorp, "pointer") is None,
          "a click without a move ended glorp")
    # The first reported position is only recorded: it may have been reported
    # when the window appeared under the pointer, or it is this move.
    run.xserver.run("xdotool", "mousemove", "100", "100")
    code = run.exit_or_more_frames(glorp, "pointer")
    if code is None:
        run.xserver.run("xdotool", "mousemove", "200", "150")
        code = wait_for_exit(glorp, END_SECONDS)
        check(code is not None, f"a second pointer move did not end glorp within {END_SECONDS} s")
    check(code == 0, f"after a pointer move glorp ended with exit code {code}, not 0")


def quick_exits(run):
    run.start_xserver((WIDTH, HEIGHT))
    before = run.xserver.top_level_windows()
    for arguments in (["/c"], ["-P:1234"], ["/p", "1234"]):
        shown = " ".join(arguments)
        glorp = run.start("quick", arguments)
        code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
        check(code == 1, f"'{shown}' ended with {code}, not 1 at once")
        check(run.xserver.top_level_windows() == before, f"'{shown}' left a window mapped")
        # On a display that does not exist, opening it would be said on stderr.
        env = dict(run.xserver.env, DISPLAY=":65000")
        glorp = run.start("quick-nowhere", arguments, env=env)
        code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
        check(code == 1, f"'{shown}' without a display ended with {code}, not 1")
        check(run.log_of("quick-nowhere") == "", f"'{shown}' opened the display: "
              f"{run.log_of('quick-nowhere')!r}")


def no_display(run):
    bare = {name: value for name, value in os.environ.items()
            if name not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW")}
    # No display named at all, an empty driver name (which names none), and
    # a display named that no server answers.
    for name, env in (("no-display", bare), ("empty-driver", {**bare, "SDL_VIDEODRIVER": ""}),
                      ("dead-display", {**bare, "DISPLAY": ":59999"})):
        glorp = run.start(name, ["/s"], env=env)
        code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
        check(code == 0, f"{name}: glorp ended with {code}, not 0")
        said = run.log_of(name)
        print(f"  {name} stderr: {said.strip()!r}")
        check(re.fullmatch(r"glorp: [^\n]*DISPLAY[^\n]*\n", said),
              f"{name}: glorp did not say in one line why there is no display: {said!r}")


def check_exact(run, screen, scroll, what):
    """Every pixel of the screen's area: black outside the fitted rectangle and in the band
    around the picture, elsewhere the colour of the picture pixel under its centre."""
    frame = run.frames().frame(scroll)
    left, top, width, height = screen.area
    fx, fy, fw, fh = screen.fit
    columns = [under_centre(x, fw, WIDTH) for x in range(fw)]
    black_row = BLACK * width
    rows = {}
    for y in range(height):
        at = 3 * ((top + y) * screen.width + left)
        shown = screen.pixels[at:at + 3 * width]
        expected = black_row
        if fy <= y < fy + fh:
            source = under_centre(y - fy, fh, HEIGHT)
            if source not in rows:
                line = frame[source * WIDTH:(source + 1) * WIDTH]
                inner = INNER_TOP <= source < INNER_BOTTOM
                rows[source] = BLACK * fx + b"".join(
                    run.palette[line[c]] if inner and INNER_LEFT <= c < INNER_RIGHT else BLACK
                    for c in columns) + BLACK * (width - fx - fw)
            expected = rows[source]
        if shown != expected:
            x = next(x for x in range(width) if shown[3 * x:3 * x + 3] != expected[3 * x:3 * x + 3])
            raise CaseFailure(f"{what}: pixel {x},{y} shows {shown[3 * x:3 * x + 3].hex()}, "
                              f"not {expected[3 * x:3 * x + 3].hex()}")


def scaled(run):
    for size, fit in (((1920, 1080), (240, 0, 1440, 1080)), ((3840, 2160), (480, 0, 2880, 2160))):
        run.start_xserver(size)
        for path in ("server", "scaler"):
            name = f"scaled-{size[0]}x{size[1]}-{path}"
            env = dict(run.xserver.env)
            if path == "scaler":
                env["GLORP_X11_PRESENT"] = "scaler"
            glorp = run.start(name, ["/s"], env=env)
            scroll, screen = run.wait_for_picture(glorp, (0, 0) + size, name)
            check(screen.fit == fit, f"{name}: fitted at {screen.fit}")
            check_exact(run, screen, scroll, name)
            stop_process(glorp)
            print(f"  {name}: scroll row {scroll} shown at {fit[2]}x{fit[3]}, every pixel exact")


# Sizes of the handed-over window: the two screens' sizes, and sizes that the
# server's fixed-point scaling draws in several runs.
HANDED_OVER_SIZES = [(1920, 1080), (3840, 2160), (3000, 2000), (3839, 2159), (1283, 517)]


def xscreensaver_scaled(run):
    run.start_xserver((3840, 2160))
    helper = start_test_window(run)
    window = int(helper.stdout.readline().strip(), 16)
    run.xserver.run("xdotool", "windowmove", str(window), "0", "0")
    env = dict(run.xserver.env, XSCREENSAVER_WINDOW=hex(window))
    glorp = run.start("handed-over", [], env=env)
    for width, height in HANDED_OVER_SIZES:
        run.xserver.run("xdotool", "windowsize", str(window), str(width), str(height))
        name = f"handed-over-{width}x{height}"
        scroll, screen = run.wait_for_picture(glorp, (0, 0, width, height), "handed-over", name)
        check_exact(run, screen, scroll, name)
        fitted = f"{screen.fit[2]}x{screen.fit[3]}"
        print(f"  {name}: scroll row {scroll} at {fitted}, every pixel exact")


def check_bars(screen, name, fit):
    check(screen.fit == fit, f"{name}: fitted at {screen.fit}")
    check(screen.band_is_black(), f"{name}: the band around the picture is not black")
    last = (screen.area[2] - 1, screen.area[3] - 1)
    check(screen.pixel(0, 0) == BLACK and screen.pixel(*last) == BLACK,
          f"{name}: the bars are not black")


# Bits per red, green and blue channel at which a screenshot of each depth is
# compared: what a 16-bit screen keeps; for 30 bits the six that the palette's
# colours have, since the screenshot tool's narrowing of 10-bit channels to 8
# is at times one off.
DEPTHS = {16: (5, 6, 5), 24: (8, 8, 8), 30: (6, 6, 6)}


def depths(run):
    size = (1280, 720)
    for depth, bits in DEPTHS.items():
        run.start_xserver(size, depth)
        # Our own window, in the screen's default visual.
        name = f"depth-{depth}"
        glorp = run.start(name, ["/s"])
        scroll, screen = run.wait_for_quantized(glorp, (0, 0) + size, name, bits)
        check_bars(screen, name, (160, 0, 960, 720))
        stop_process(glorp)
        # A handed-over window of the screen's own depth.
        helper = start_test_window(run)
        window = helper.stdout.readline().strip()
        name = f"depth-{depth}-handed-over"
        glorp = run.start(name, [], env=dict(run.xserver.env, XSCREENSAVER_WINDOW=window))
        scroll, screen = run.wait_for_quantized(glorp, (0, 100, 800, 600), name, bits)
        check_bars(screen, name, (0, 0, 800, 600))
        stop_process(glorp)
        stop_process(helper)
        print(f"  depth {depth}: frames matched at {bits} bits a channel, in our window and in "
              f"a handed-over one")

    # What cannot be drawn in is refused in one line, and glorp ends.
    run.start_xserver(size, 8)
    glorp = run.start("depth-8", ["/s"])
    code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
    said = run.log_of("depth-8")
    print(f"  depth 8 stderr: {said.strip()!r}")
    check(code == 0, f"on an 8-bit screen glorp ended with {code}, not 0")
    check(re.fullmatch(r"glorp: [^\n]*8[^\n]*\n", said), f"not one line: {said!r}")

    run.start_xserver(size)
    helper = start_test_window(run, input_only=True)
    window = helper.stdout.readline().strip()
    glorp = run.start("input-only", [], env=dict(run.xserver.env, XSCREENSAVER_WINDOW=window))
    code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
    said = run.log_of("input-only")
    print(f"  InputOnly stderr: {said.strip()!r}")
    check(code == 0, f"with an InputOnly window glorp ended with {code}, not 0")
    check(re.fullmatch(r"glorp: [^\n]*InputOnly[^\n]*\n", said), f"not one line: {said!r}")


def xscreensaver_window(run):
    run.start_xserver((1280, 720))
    helper = start_test_window(run)
    window = int(helper.stdout.readline().strip(), 16)
    before = run.xserver.top_level_windows()
    check(window in before, "the test window is not mapped")

    env = dict(run.xserver.env, XSCREENSAVER_WINDOW=hex(window))
    glorp = run.start("xscreensaver", [], env=env)
    _, screen = run.wait_for_picture(glorp, (0, 100, 800, 600), "xscreensaver")
    check(screen.band_is_black(), "the two-pixel band around the picture is not black")
    check(run.xserver.top_level_windows() == before, "glorp mapped a window of its own")

    # At 1280x480 the picture is one to one, between bars of 320 pixels.
    run.xserver.run("xdotool", "windowsize", str(window), "1280", "480")
    _, screen = run.wait_for_picture(glorp, (0, 100, 1280, 480), "xscreensaver",
                                     "xscreensaver-resized")
    check(screen.fit == (320, 0, WIDTH, HEIGHT), f"fitted at {screen.fit}")
    check(screen.pixel(0, 0) == BLACK and screen.pixel(1279, 479) == BLACK,
          "the bars beside the picture are not black")
    check(screen.band_is_black(), "the two-pixel band around the picture is not black")
    print("  frames shown in the handed-over window at 800x600 and, resized, at 1280x480")

    # XScreenSaver ends its screen savers with a signal.
    glorp.terminate()
    check(wait_for_exit(glorp, 5) is not None, "glorp did not end on SIGTERM")

    # A window id that names no window is refused in words.
    glorp = run.start("xscreensaver-gone", [], env=dict(env, XSCREENSAVER_WINDOW="0x7fffff0"))
    code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
    check(code == 0, f"with a window id that names no window glorp ended with {code}")
    check("XSCREENSAVER_WINDOW" in run.log_of("xscreensaver-gone"),
          f"glorp did not say what is wrong: {run.log_of('xscreensaver-gone')!r}")


# Sizes XScreenSaver's window may pass through, down to a single pixel and
# larger than the screen, given in quick succession.
RESIZES = [(1, 1), (1280, 480), (2, 1), (1, 600), (640, 1), (3, 2), (2560, 1440), (7, 5),
           (800, 600), (1, 1), (1280, 720), (17, 13), (1280, 480)]


def xscreensaver_resizes(run):
    run.start_xserver((1280, 720))
    helper = start_test_window(run)
    window = int(helper.stdout.readline().strip(), 16)
    glorp = run.start("resizes", [], env=dict(run.xserver.env, XSCREENSAVER_WINDOW=hex(window)))
    # Resized while glorp starts, then after it draws, then to every size of the table.
    for width, height in RESIZES[:3]:
        run.xserver.run("xdotool", "windowsize", str(window), str(width), str(height))
    run.xserver.run("xdotool", "windowsize", str(window), "800", "600")
    run.wait_for_picture(glorp, (0, 100, 800, 600), "resizes", "resizes-start")
    for _ in range(3):
        for width, height in RESIZES:
            run.xserver.run("xdotool", "windowsize", str(window), str(width), str(height))
            check(glorp.poll() is None, f"after a resize to {width}x{height} glorp ended with "
                  f"{how_it_ended(glorp)}: {run.log_of('resizes')!r}")
    _, screen = run.wait_for_picture(glorp, (0, 100, 1280, 480), "resizes", "resizes-end")
    check(screen.fit == (320, 0, WIDTH, HEIGHT), f"fitted at {screen.fit}")
    print(f"  glorp followed {3 * len(RESIZES) + 4} resizes, down to 1x1 and up to 2560x1440")

    # XScreenSaver destroys the window when it is done with it: glorp ends in silence.
    stop_process(helper)
    code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
    check(code == 0, f"once its window was destroyed glorp ended with {how_it_ended(glorp)}: "
          f"{run.log_of('resizes')!r}")
    check(run.log_of("resizes") == "", f"glorp complained: {run.log_of('resizes')!r}")


# Seconds from glorp's start to the window's destruction, each tried a few
# times: before the window is checked, while SDL takes it, while the mode is
# set and while the tables are built.
EARLY_DESTROY_DELAYS = [0, 0.01, 0.03, 0.045, 0.06, 0.08, 0.1, 0.12, 0.15]
EARLY_DESTROY_RUNS = 3


def xscreensaver_early_destroy(run):
    run.start_xserver((1280, 720))
    for delay in EARLY_DESTROY_DELAYS:
        for attempt in range(EARLY_DESTROY_RUNS):
            helper = start_test_window(run)
            window = helper.stdout.readline().strip()
            name = f"early-{delay}-{attempt}"
            glorp = run.start(name, [], env=dict(run.xserver.env, XSCREENSAVER_WINDOW=window))
            time.sleep(delay)
            stop_process(helper)
            wait_for_exit(glorp, QUICK_EXIT_SECONDS)
            check(glorp.returncode == 0,
                  f"with its window destroyed {delay * 1000:.0f} ms after its start glorp ended "
                  f"with {how_it_ended(glorp)}: {run.log_of(name)!r}")
            check("X Error" not in run.log_of(name), f"X error: {run.log_of(name)!r}")
    print(f"  glorp ended with 0 every time, its window destroyed after "
          f"{', '.join(f'{delay * 1000:.0f}' for delay in EARLY_DESTROY_DELAYS)} ms")


def start_test_window(run, input_only=False):
    helper = subprocess.Popen([run.options.test_window, "800", "600", "0", "100"]
                              + (["input-only"] if input_only else []),
                              env=run.xserver.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, text=True)
    run.processes.append(helper)
    return helper


def picture_option(run):
    run.start_xserver((WIDTH, HEIGHT))
    area = (0, 0, WIDTH, HEIGHT)
    image = os.path.join(run.temporary, "photo.png")
    picture = os.path.join(run.temporary, "photo.rix")
    # A photograph ImageMagick carries, enlarged: colours enough for 256.
    subprocess.run(["convert", "rose:", "-resize", "400%", image], check=True)
    subprocess.run([run.options.picture_tool, image, picture], check=True)

    for name, given in (("picture-rix", picture), ("picture-image", image)):
        glorp = run.start(name, ["--picture", given, "/s"])
        scroll, _ = run.wait_for_picture(glorp, area, name, picture=picture)
        check(run.log_of(name) == "", f"{name}: glorp complained: {run.log_of(name)!r}")
        stop_process(glorp)
        print(f"  --picture {os.path.basename(given)}: scroll row {scroll} of the converted "
              "picture's frames")


def native_options(run):
    run.start_xserver((WIDTH, HEIGHT))
    area = (0, 0, WIDTH, HEIGHT)

    # No display is opened for the usage: one that does not exist would be said.
    glorp = run.start("help", ["--help"], env=dict(run.xserver.env, DISPLAY=":65000"))
    code = wait_for_exit(glorp, QUICK_EXIT_SECONDS)
    check(code == 0, f"--help ended with {code}, not 0")
    check(run.log_of("help").startswith("Usage: glorp"), f"--help said {run.log_of('help')!r}")

    broken = os.path.join(run.temporary, "broken.rix")
    with open(broken, "wb") as picture:
        picture.write(b"RIX3" + bytes(100))
    glorp = run.start("broken", ["--picture", broken, "/s"])
    run.wait_for_picture(glorp, area, "broken")
    said = run.log_of("broken")
    check(re.fullmatch(r"glorp: [^\n]*broken\.rix[^\n]*\n", said),
          f"a broken picture was not reported in one line: {said!r}")
    stop_process(glorp)

    for arguments in (["--window-id", "0x1234567"], ["-root"], ["--root"], ["--frobnicate", "7"]):
        shown = " ".join(arguments)
        glorp = run.start("host", arguments)
        run.wait_for_picture(glorp, area, "host", shot_name=shown)
        stop_process(glorp)
    print("  --help, a broken --picture, --window-id, -root, --root and an unknown option")


def sanitized(run):
    run.start_xserver((WIDTH, HEIGHT))
    area = (0, 0, WIDTH, HEIGHT)
    glorp = run.start("sanitized", ["/s"])
    first, _ = run.wait_for_picture(glorp, area, "sanitized")
    second = first
    deadline = time.monotonic() + FRAMES_SECONDS
    while second == first and time.monotonic() < deadline:
        second, _ = run.wait_for_picture(glorp, area, "sanitized")
    check(second != first, f"the picture stayed at scroll row {first}")
    run.xserver.run("xdotool", "key", "space")
    # The leak check at exit takes a while in the sanitizer build.
    code = wait_for_exit(glorp, SANITIZED_END_SECONDS)
    said = run.log_of("sanitized")
    check(code == 0, f"after a key press glorp ended with {code}, not 0: {said!r}")
    check("Sanitizer" not in said and "runtime error" not in said,
          f"glorp ended with a sanitizer report: {said!r}")
    print(f"  frames of scroll rows {first} and {second}, then exit code 0 with no report")


def backend(run):
    run.start_xserver((WIDTH, HEIGHT))
    result = subprocess.run([run.options.backend_tests], env=run.xserver.env,
                            stdin=subprocess.DEVNULL, timeout=240, check=False)
    check(result.returncode == 0, f"the backend tests failed ({result.returncode})")
    # Again in a window handed over as XScreenSaver does: a box there would
    # wait for ever.
    helper = start_test_window(run)
    window = helper.stdout.readline().strip()
    try:
        result = subprocess.run([run.options.backend_tests, "--gtest_filter=HandedOver.*"],
                                env=dict(run.xserver.env, XSCREENSAVER_WINDOW=window),
                                stdin=subprocess.DEVNULL, timeout=60, check=False)
    except subprocess.TimeoutExpired:
        raise CaseFailure("in a handed-over window a failure waited on a message box")
    finally:
        stop_process(helper)
    check(result.returncode == 0, f"the handed-over backend tests failed ({result.returncode})")


CASES = {
    "frames": frames,
    "input": input_events,
    "quick_exits": quick_exits,
    "no_display": no_display,
    "scaled": scaled,
    "xscreensaver_scaled": xscreensaver_scaled,
    "depths": depths,
    "xscreensaver_window": xscreensaver_window,
    "xscreensaver_resizes": xscreensaver_resizes,
    "xscreensaver_early_destroy": xscreensaver_early_destroy,
    "picture_option": picture_option,
    "native_options": native_options,
    "backend": backend,
    "sanitized": sanitized,
}


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--glorp", required=True, help="the native glorp")
    parser.add_argument("--frames-tool", required=True, help="glorp-frames")
    parser.add_argument("--picture-tool", required=True, help="glorp-picture")
    parser.add_argument("--picture", required=True, help="the picture embedded in glorp")
    parser.add_argument("--test-window", help="glorp-test-window, for the cases with one")
    parser.add_argument("--backend-tests", help="the backend's tests on X, for that case")
    parser.add_argument("--work", required=True, help="folder for logs and screenshots")
    return parser.parse_args()


def main():
    return run_case(CASES, parse_options(), Run)


if __name__ == "__main__":
    sys.exit(main())
