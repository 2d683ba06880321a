#!/usr/bin/env bash
# Builds the Debian package of the native programs, build/glorp_<version>_<arch>.deb,
# ready for 'sudo apt install ./build/glorp_<version>_<arch>.deb'.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGLORP_TESTS=OFF -DGLORP_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target package
