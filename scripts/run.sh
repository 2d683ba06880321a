#!/usr/bin/env bash
# Builds the native screen saver in build-run/ and starts it on this desktop.
# Any key or mouse movement ends it. build/, the test command's tree, is left
# as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DGLORP_TESTS=OFF -DGLORP_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target glorp
exec build-run/glorp /s
