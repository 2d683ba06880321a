#!/usr/bin/env bash
# Builds the Debian packages of the native programs in build-package/,
# build-package/glorp_<version>_<arch>.deb and
# build-package/glorp-picture_<version>_<arch>.deb, ready for
# 'sudo apt install ./build-package/glorp_<version>_<arch>.deb ./build-package/glorp-picture_<version>_<arch>.deb'.
# build/, the test command's tree, is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DGLORP_TESTS=OFF -DGLORP_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)" --target package
