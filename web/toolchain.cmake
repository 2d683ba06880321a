# The browser build: the effect compiled to WebAssembly by Debian's
# Emscripten, driven by scripts/web.sh:
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=web/toolchain.cmake
set(GLORP_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where Emscripten is installed")
include(${GLORP_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's JavaScript passes need acorn, which Debian installs where node
# only looks when told.
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
