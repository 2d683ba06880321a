#!/usr/bin/env bash
# Builds everything and runs every test: the native build with its unit,
# program, X11 and Wine tests, the unit tests and one X11 run of glorp again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the MinGW-w64 cross
# build of glorp.scr, the program built without X11 and without Wayland
# (compiled only), the effect, the tools and their tests with another picture
# built in, the effect and glorp-frames cross-built for aarch64 and run under
# qemu-user, the packages: the Debian package and the Windows zip, and
# the page (scripts/web.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

jobs=$(nproc)

echo "== Windows build (MinGW-w64) =="
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j"$jobs"

echo "== Native build =="
# Tests and benchmarks are on by default; saying so also restores a tree that
# was configured without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGLORP_TESTS=ON -DGLORP_BENCH=ON \
      -DGLORP_WINDOWS_SCR="$PWD/build-windows/glorp.scr" >/dev/null
cmake --build build -j"$jobs"

echo "== Builds without X11 and without Wayland (compile only) =="
for desktop in x11 wayland; do
    cmake -S . -B "build-no-$desktop" -DCMAKE_BUILD_TYPE=Release -DGLORP_TESTS=OFF \
          -DGLORP_BENCH=OFF "-DGLORP_${desktop^^}=OFF" >/dev/null
    cmake --build "build-no-$desktop" -j"$jobs" --target glorp
done

echo "== The effect and the tools with another picture built in =="
# glorp-picture of the native build makes it from the README's photograph.
mkdir -p build-picture
build/glorp-picture docs/picture/photo.jpg build-picture/photo.rix
cmake -S . -B build-picture -DCMAKE_BUILD_TYPE=Release -DGLORP_BENCH=OFF \
      -DGLORP_PICTURE="$PWD/build-picture/photo.rix" >/dev/null
cmake --build build-picture -j"$jobs" --target picture-tests

echo "== aarch64 build (the effect and glorp-frames, for qemu-user) =="
# Its frames are compared with those of the native build's glorp-frames.
cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
      -DCMAKE_BUILD_TYPE=Release -DGLORP_EFFECT_ONLY=ON -DGLORP_IMAGE_FILES=OFF \
      -DGLORP_NATIVE_FRAMES="$PWD/build/glorp-frames" >/dev/null
cmake --build build-aarch64 -j"$jobs"

echo "== Sanitizer build =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLORP_SANITIZE=ON -DGLORP_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"

echo "== Packages =="
# The install tests check these: build/glorp_*.deb, build/glorp-picture_*.deb and build-windows/glorp-*-windows-x86_64.zip.
cmake --build build --target package
cmake --build build-windows --target package

echo "== Tests =="
ctest --test-dir build --output-on-failure -j"$jobs"
echo "== The effect's, the resources' and the tools' tests with another picture built in =="
ctest --test-dir build-picture --output-on-failure -j"$jobs" -L picture
echo "== The effect's tests and glorp-frames on aarch64, under qemu-user =="
ctest --test-dir build-aarch64 --output-on-failure -j"$jobs"
echo "== Unit tests and glorp on X11 under AddressSanitizer and UndefinedBehaviorSanitizer =="
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L "unit|x11"
echo "== The page: WebAssembly build, under node and in headless chromium =="
bash scripts/web.sh --tests
