#!/usr/bin/env python3
"""Checks what users get: the Debian package, the Windows zip and the pictures
in the README.

One case per run (--case):

- package: both packages, glorp and glorp-picture: the control fields
  (computed Depends, no image library in glorp's, glorp Recommends
  glorp-picture and Suggests xscreensaver, no maintainer scripts), every file
  where XScreenSaver, man and dpkg look, owned by root with the usual modes,
  and none in both; unpacked together, the installed glorp ends with 1 for
  /c, glorp-frames --help and glorp-picture --help work and the manual pages
  format without a warning.
- lintian: lintian finds no error in either package.
- xscreensaver: the real XScreenSaver daemon on a private Xvfb, as an
  unprivileged user whose ~/.xscreensaver names only the packaged glorp:
  after 'xscreensaver-command -activate' the screen shows exact frames of the
  animation, and after '-deactivate' no glorp is left running.
- windows_zip: the zip holds exactly glorp.scr, README.txt and LICENSE.txt;
  glorp.scr is the one built, the texts have CRLF line ends.
- docs: the still picture in docs/ is the frame glorp-frames renders today.

Every process started here is ended by its id at the end.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_harness import (  # noqa: E402
    HEIGHT, WIDTH, CaseFailure, ReferenceFrames, XServer, check, read_palette,
    reference_frames_command, run_case, save_ppm, screen_indices, stop_process,
    unprivileged_user, wait_until)

# Where XScreenSaver, man and dpkg look for each package's files, with their
# modes.
PACKAGE_FILES = {
    "glorp": {
        "usr/bin/glorp": 0o755,
        "usr/bin/glorp-frames": 0o755,
        "usr/share/xscreensaver/config/glorp.xml": 0o644,
        "usr/share/man/man6/glorp.6.gz": 0o644,
        "usr/share/man/man1/glorp-frames.1.gz": 0o644,
        "usr/share/doc/glorp/copyright": 0o644,
        "usr/share/doc/glorp/changelog.Debian.gz": 0o644,
        "usr/share/doc/glorp/README.md": 0o644,
        "usr/share/doc/glorp/LICENSE": 0o644,
    },
    "glorp-picture": {
        "usr/bin/glorp-picture": 0o755,
        "usr/share/man/man1/glorp-picture.1.gz": 0o644,
        "usr/share/doc/glorp-picture/copyright": 0o644,
        "usr/share/doc/glorp-picture/changelog.Debian.gz": 0o644,
    },
}
# Libraries the programs link, which Depends must name; glorp itself
# depends on no image library.
DEPENDED_LIBRARIES = {
    "glorp": ("libc6", "libstdc++6", "libsdl2-2.0-0", "libpng16-16", "libgif7"),
    "glorp-picture": ("libc6", "libstdc++6", "libpng16-16", "libmagick++-6.q16-8"),
}
FIELDS = {
    "glorp": {"Suggests": "xscreensaver", "Recommends": "glorp-picture", "Section": "x11"},
    "glorp-picture": {"Section": "graphics"},
}
ZIP_FILES = {"glorp.scr", "README.txt", "LICENSE.txt"}

# What ~/.xscreensaver holds for the daemon test: Glorp alone, shown at once,
# without fading or locking. The programs line is the one the README gives.
XSCREENSAVER_SETTINGS = """\
mode:\t\tone
selected:\t0
lock:\t\tFalse
fade:\t\tFalse
unfade:\t\tFalse
splash:\t\tFalse
programs:\t\t\t\t\t\t\t\t      \\
\t\t"Glorp"\t\tglorp\t\t\t\t    \\n\\

"""

# Deadlines, generous: the machine may be busy with other builds and tests.
COMMAND_SECONDS = 120
DAEMON_SECONDS = 60
FRAMES_SECONDS = 60
END_SECONDS = 15


def run(command, **options):
    """Runs a command and returns it completed, its output as text."""
    if "input" not in options:
        options["stdin"] = subprocess.DEVNULL
    return subprocess.run(command, capture_output=True, text=True, check=False,
                          timeout=COMMAND_SECONDS, **options)


def output_of(command, **options):
    result = run(command, **options)
    check(result.returncode == 0,
          f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def check_fresh(product, sources, how):
    """A package older than the programs it holds tests yesterday's build."""
    check(os.path.exists(product), f"{product} does not exist; {how}")
    for source in sources:
        check(os.path.getmtime(product) >= os.path.getmtime(source),
              f"{product} is older than {source}; {how}")


def control_fields(package):
    fields = {}
    name = None
    for line in output_of(["dpkg-deb", "--field", package]).splitlines():
        if not line.strip():
            continue
        if line[:1].isspace() and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def unpack(package, root):
    os.makedirs(root, exist_ok=True)
    output_of(["dpkg-deb", "--extract", package, root])


class Run:
    def __init__(self, options):
        self.options = options
        self.temporary = tempfile.mkdtemp(prefix="glorp-install-")
        # Unprivileged users run programs from here.
        os.chmod(self.temporary, 0o755)
        self.processes = []
        self.groups = []
        self.xserver = None

    def check_package_fresh(self):
        for deb in (self.options.package, self.options.picture_package):
            check_fresh(deb, [self.options.glorp, self.options.frames_tool],
                        "make it with: cmake --build build --target package")

    def finish(self):
        for process in self.processes:
            stop_process(process)
        for group in self.groups:
            try:
                os.killpg(group, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self.xserver is not None:
            self.xserver.stop()
        shutil.rmtree(self.temporary, ignore_errors=True)


# ---- Cases -------------------------------------------------------------------

def package_listing(run_, name, deb):
    """Checks one package's fields and files; returns its listing."""
    fields = control_fields(deb)
    print("  " + "\n  ".join(f"{key}: {value}" for key, value in fields.items()))
    expected = dict(FIELDS[name], Package=name,
                    Architecture=output_of(["dpkg", "--print-architecture"]).strip())
    for key, value in expected.items():
        check(fields.get(key) == value, f"{name}: {key} is {fields.get(key)!r}, not {value!r}")
    check(fields.get("Version", "").startswith(run_.options.version + "-"),
          f"Version {fields.get('Version')!r} is not {run_.options.version}-<revision>")
    check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", fields.get("Maintainer", "")),
          f"Maintainer {fields.get('Maintainer')!r} is not a name and an address")
    check(fields.get("Description", "").count("\n") >= 2, f"{name}: Description has no long text")
    depends = [entry.split()[0] for entry in fields.get("Depends", "").split(",") if entry.strip()]
    for library in DEPENDED_LIBRARIES[name]:
        check(library in depends, f"{name}: Depends does not name {library}: {depends}")
    if name == "glorp":
        check(not any("magick" in entry for entry in depends),
              f"glorp depends on the image library: {depends}")

    # No maintainer scripts: installing touches nothing but the package's files.
    control_members = set(re.findall(r"^\s+\d+ bytes,\s+\d+ lines\s+\*?\s*(\S+)",
                                     output_of(["dpkg-deb", "--info", deb]), re.MULTILINE))
    check(control_members == {"control", "md5sums"},
          f"{name}: control members are {sorted(control_members)}, not control and md5sums")

    listing = {}
    for line in output_of(["dpkg-deb", "--contents", deb]).splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        listing[path.removeprefix("./").rstrip("/")] = (mode, owner)
    for path, (mode, owner) in listing.items():
        check(owner == "root/root", f"{path} belongs to {owner}")
        check(path == "" or path == "usr" or path.startswith("usr/"), f"{path} lies outside /usr")
    for path, mode in PACKAGE_FILES[name].items():
        check(path in listing, f"{name} has no {path}")
        shown = listing[path][0]
        check(shown[0] == "-" and shown == "-" + stat_text(mode), f"{path} has mode {shown}")
    # Every program has its manual page.
    pages = {os.path.basename(path).split(".")[0] for path in listing
             if re.fullmatch(r"usr/share/man/man[1-9]/[^/]+\.[1-9]\.gz", path)}
    programs = {os.path.basename(path) for path in listing if path.startswith("usr/bin/")}
    check(programs <= pages, f"no manual page for {sorted(programs - pages)}")
    files = sorted(p for p in listing if listing[p][0][0] == "-")
    print(f"  {name}: {len(files)} files: " + ", ".join(files))
    return {path for path in files}


def package(run_):
    run_.check_package_fresh()
    packages = {"glorp": run_.options.package, "glorp-picture": run_.options.picture_package}
    listings = {name: package_listing(run_, name, deb) for name, deb in packages.items()}
    shared = listings["glorp"] & listings["glorp-picture"]
    check(not shared, f"both packages hold {sorted(shared)}")
    listing = listings["glorp"] | listings["glorp-picture"]

    # Unpacked together, as installing both puts them.
    root = os.path.join(run_.temporary, "root")
    for deb in packages.values():
        unpack(deb, root)
    with open(os.path.join(root, "usr/share/xscreensaver/config/glorp.xml"), "rb") as packaged, \
            open(run_.options.xml, "rb") as source:
        check(packaged.read() == source.read(), "the packaged glorp.xml is not resources/glorp.xml")

    # The installed programs run: glorp's configuration token ends at once
    # with 1 and without a display, glorp-frames shows its usage.
    bare = {name: value for name, value in os.environ.items()
            if name not in ("DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW")}
    result = run([os.path.join(root, "usr/bin/glorp"), "/c"], env=bare)
    check(result.returncode == 1, f"glorp /c ended with {result.returncode}, not 1")
    usage_options = {}
    for tool in ("glorp-frames", "glorp-picture"):
        result = run([os.path.join(root, "usr/bin", tool), "--help"])
        check(result.returncode == 0 and result.stdout.startswith(f"Usage: {tool}"),
              f"{tool} --help ended with {result.returncode}: {result.stdout[:80]!r}")
        usage_options[tool] = set(re.findall(r"^\s+(--[a-z-]+)", result.stdout, re.MULTILINE))

    # The manual pages format without a warning.
    for path in sorted(path for path in listing if path.startswith("usr/share/man/")
                       and path.endswith(".gz")):
        text = output_of(["gzip", "-dc", os.path.join(root, path)])
        result = run(["groff", "-ww", "-z", "-man"], input=text)
        check(result.returncode == 0 and result.stderr == "",
              f"{path} does not format cleanly: {result.stderr.strip()}")
        check(re.search(r"^\.TH ", text, re.MULTILINE), f"{path} has no .TH line")
        tool = os.path.basename(path).split(".")[0]
        if tool in usage_options:
            # The page keeps up with the program's own usage text.
            described = set(re.findall(r"^\.BI? (--[a-z-]+)", text.replace("\\-", "-"),
                                       re.MULTILINE))
            check(usage_options[tool] and usage_options[tool] <= described,
                  f"{path} does not describe {sorted(usage_options[tool] - described)}")


def stat_text(mode):
    """rwxr-xr-x for 0o755."""
    return "".join(letter if mode & (1 << (8 - bit)) else "-"
                   for bit, letter in enumerate("rwxrwxrwx"))


def lintian(run_):
    run_.check_package_fresh()
    for deb in (run_.options.package, run_.options.picture_package):
        result = run(["lintian", "--fail-on", "error", "--display-info", "--tag-display-limit",
                      "0", deb])
        said = (result.stdout + result.stderr).strip()
        print(f"  {os.path.basename(deb)}: "
              + ("\n  ".join(said.splitlines()) if said else "lintian said nothing"))
        errors = [line for line in said.splitlines() if line.startswith("E:")]
        check(not errors and result.returncode == 0,
              f"lintian found errors (exit status {result.returncode}): {errors}")


# ---- XScreenSaver ------------------------------------------------------------

def processes_running(program):
    """The ids of the processes whose executable is program."""
    found = []
    target = os.path.realpath(program)
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == target:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def xscreensaver(run_):
    run_.check_package_fresh()
    root = os.path.join(run_.temporary, "root")
    unpack(run_.options.package, root)
    glorp = os.path.join(root, "usr/bin/glorp")
    user = unprivileged_user()

    home = os.path.join(run_.temporary, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".xscreensaver"), "w") as settings:
        settings.write(XSCREENSAVER_SETTINGS)
    if user is not None:
        for path in (home, os.path.join(home, ".xscreensaver")):
            os.chown(path, user.pw_uid, user.pw_gid)

    run_.xserver = XServer((WIDTH, HEIGHT), os.path.join(run_.options.work, "xvfb.log"))
    # The installed glorp is the only one on the daemon's PATH.
    env = dict(run_.xserver.env, HOME=home,
               PATH=os.path.join(root, "usr/bin") + ":/usr/bin:/bin")
    for name in ("XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    as_user = {} if user is None else {"user": user.pw_uid, "group": user.pw_gid,
                                       "extra_groups": []}
    if user is not None:
        env.update(USER=user.pw_name, LOGNAME=user.pw_name)

    def command(*arguments):
        return run(["xscreensaver-command", *arguments], env=env, cwd=home, **as_user)

    log = open(os.path.join(run_.options.work, "xscreensaver.log"), "wb")
    # A session of its own: at the end, its group id ends the daemon's helpers too.
    daemon = subprocess.Popen(["xscreensaver", "-no-splash", "-verbose"], env=env, cwd=home,
                              stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                              start_new_session=True, **as_user)
    log.close()
    run_.processes.append(daemon)
    run_.groups.append(daemon.pid)
    check(wait_until(lambda: daemon.poll() is None and command("-time").returncode == 0,
                     DAEMON_SECONDS),
          f"the daemon did not answer within {DAEMON_SECONDS} s; see xscreensaver.log")

    result = command("-activate")
    check(result.returncode == 0, f"-activate failed: {result.stderr.strip()}")
    check(wait_until(lambda: processes_running(glorp), DAEMON_SECONDS),
          f"the daemon started no glorp within {DAEMON_SECONDS} s; see xscreensaver.log")

    palette = {colour: index for index, colour in enumerate(read_palette(run_.options.picture))}
    frames_path = os.path.join(run_.temporary, "frames.raw")
    output_of(reference_frames_command(run_.options.frames_tool, run_.options.picture,
                                       frames_path))
    frames = ReferenceFrames(frames_path)
    shown = set()
    last = {}

    def two_frames():
        shot = run_.xserver.screenshot()
        last["shot"] = shot
        indices, strangers = screen_indices(shot, (0, 0), palette)
        scroll = frames.find(indices) if strangers == 0 else None
        if scroll is not None:
            shown.add(scroll)
        return len(shown) >= 2

    if not wait_until(two_frames, FRAMES_SECONDS):
        path = os.path.join(run_.options.work, "last.ppm")
        save_ppm(path, last["shot"])
        raise CaseFailure(f"the daemon's window showed {len(shown)} exact frames, not two moving "
                          f"ones, within {FRAMES_SECONDS} s (last screenshot: {path})")
    print(f"  the daemon's window showed the frames of scroll rows {sorted(shown)}")

    result = command("-deactivate")
    check(result.returncode == 0, f"-deactivate failed: {result.stderr.strip()}")
    left = wait_until(lambda: not processes_running(glorp), END_SECONDS)
    check(left, f"glorp still runs {END_SECONDS} s after -deactivate: "
          f"{processes_running(glorp)}")
    print("  after -deactivate no glorp is left")


# ---- Windows zip and pictures ------------------------------------------------

def windows_zip(run_):
    check_fresh(run_.options.zip, [run_.options.scr],
                "make it with: cmake --build build-windows --target package")
    with zipfile.ZipFile(run_.options.zip) as archive:
        names = archive.namelist()
        check(sorted(names) == sorted(ZIP_FILES), f"the zip holds {names}")
        with open(run_.options.scr, "rb") as built:
            check(archive.read("glorp.scr") == built.read(), "glorp.scr is not the one built")
        for name in ("README.txt", "LICENSE.txt"):
            text = archive.read(name)
            check(text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n"),
                  f"{name} has line ends other than CRLF")
            check(b"\r\r" not in text, f"{name} has doubled carriage returns")
        readme = archive.read("README.txt").decode("ascii")
        with open(run_.options.licence, "rb") as licence:
            check(archive.read("LICENSE.txt").replace(b"\r\n", b"\n") == licence.read(),
                  "LICENSE.txt is not the licence")
    for needed in (f"Glorp {run_.options.version}", "glorp.scr", "Install", "/s", "/c", "/p",
                   "LICENSE.txt"):
        check(needed in readme, f"README.txt does not mention {needed}")
    print(f"  {os.path.basename(run_.options.zip)}: {', '.join(sorted(names))}")


def docs(run_):
    """docs/glorp.png is scroll row 120 as glorp-frames renders it now."""
    frame = os.path.join(run_.temporary, "frame.png")
    output_of([run_.options.frames_tool, "--scroll", "120", "--out", frame])

    def pixels(path):
        return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                              check=True, timeout=COMMAND_SECONDS).stdout

    still = os.path.join(run_.options.docs, "glorp.png")
    check(pixels(still) == pixels(frame), f"{still} is not what glorp-frames renders now; "
          "make it again with the command in the README")
    animation = os.path.join(run_.options.docs, "glorp.gif")
    size = os.path.getsize(animation)
    check(size < 2_000_000, f"{animation} is {size} bytes, not under 2 MB")


CASES = {
    "package": package,
    "lintian": lintian,
    "xscreensaver": xscreensaver,
    "windows_zip": windows_zip,
    "docs": docs,
}


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--package", help="the Debian package glorp")
    parser.add_argument("--picture-package", help="the Debian package glorp-picture")
    parser.add_argument("--version", help="the project's version, as in 1.1")
    parser.add_argument("--glorp", help="the native glorp of the build")
    parser.add_argument("--frames-tool", help="glorp-frames of the build")
    parser.add_argument("--picture", help="the embedded picture")
    parser.add_argument("--xml", help="resources/glorp.xml")
    parser.add_argument("--zip", help="the Windows zip")
    parser.add_argument("--scr", help="glorp.scr of the Windows build")
    parser.add_argument("--licence", help="LICENSE")
    parser.add_argument("--docs", help="the docs folder")
    parser.add_argument("--work", required=True, help="folder for logs and screenshots")
    return parser.parse_args()


def main():
    return run_case(CASES, parse_options(), Run)


if __name__ == "__main__":
    sys.exit(main())
