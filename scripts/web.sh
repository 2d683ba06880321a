#!/usr/bin/env bash
# Builds the page into build-web/site: the effect as WebAssembly (a module
# using WebAssembly SIMD and one without), the built-in picture and the
# page's own files. Serve it with
#
#   python3 -m http.server -d build-web/site
#
# With --tests it also runs the page's tests: the modules' frames against
# glorp-frames of the native build (build/glorp-frames, built here when
# missing) under node, and the page in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

tests=
case "${1:-}" in
    --tests) tests=1 ;;
    "") ;;
    *) echo "usage: bash scripts/web.sh [--tests]" >&2; exit 2 ;;
esac

ensure_packages "${WEB_PACKAGES[@]}"
if [ -n "$tests" ]; then
    ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
    command -v npm >/dev/null || ensure_packages npm
fi

jobs=$(nproc)
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=web/toolchain.cmake \
      -DCMAKE_BUILD_TYPE=Release -DGLORP_FRAMES="$PWD/build/glorp-frames" >/dev/null
cmake --build build-web -j"$jobs"
echo "The page is in build-web/site; serve it with: python3 -m http.server -d build-web/site"

[ -n "$tests" ] || exit 0

if [ ! -x build/glorp-frames ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$jobs" --target glorp-frames
fi
# puppeteer-core drives Debian's chromium; it never fetches a browser of its own.
if [ ! -d web/tests/node_modules/puppeteer-core ]; then
    (cd web/tests && npm ci --no-audit --no-fund)
fi
ctest --test-dir build-web --output-on-failure
