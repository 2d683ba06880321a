# Sourced by the other scripts: installs the Debian packages they need when
# they are missing, running one 'apt-get update' first on a fresh machine.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ -z "${GLORP_APT_UPDATED:-}" ]; then
        as_root apt-get update -q
        export GLORP_APT_UPDATED=1
    fi
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What building the native programs needs.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libx11-dev libxext-dev libxrender-dev
                libxrandr-dev libwayland-dev libpng-dev libgif-dev libmagick++-dev)
# What CPack needs for the Debian package: dpkg-shlibdeps computes its
# Depends from the programs, which 'file' picks out.
PACKAGE_PACKAGES=(dpkg-dev file)
# What the tests and benchmarks need on top (clang and its runtime build the
# conversion fuzzer).
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils
               imagemagick g++-mingw-w64-x86-64 wine64 wine python3
               lintian xscreensaver groff-base
               xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
               sway xwayland grim wtype libegl-mesa0 libgl1-mesa-dri
               clang libclang-rt-14-dev zlib1g-dev
               g++-aarch64-linux-gnu qemu-user
               openbox xfwm4 icewm weston)
# What building the page needs: Debian's Emscripten (with clang, node and
# acorn).
WEB_PACKAGES=(cmake make emscripten)
# What the page's tests need on top: the browser that puppeteer-core drives,
# and ImageMagick to read screenshots. Node comes with Emscripten; its
# package manager npm is a package of its own in Debian (scripts/web.sh
# installs it when no npm is at hand, as with node's own builds, which bring
# one).
WEB_TEST_PACKAGES=(chromium imagemagick)
