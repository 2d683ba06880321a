# Cross-compiles for 64-bit ARM Linux with Debian's aarch64-linux-gnu tools,
# and runs what it builds under qemu-user: the effect, glorp-frames and
# their unit tests, to show that another processor renders the same bytes.
# The programs are linked statically, so qemu needs no ARM libraries.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DGLORP_EFFECT_ONLY=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GLORP_CROSS_PREFIX aarch64-linux-gnu)

find_program(GLORP_CROSS_GCC ${GLORP_CROSS_PREFIX}-gcc)
find_program(GLORP_CROSS_GXX ${GLORP_CROSS_PREFIX}-g++)
find_program(GLORP_CROSS_EMULATOR qemu-aarch64)
foreach(tool GLORP_CROSS_GCC GLORP_CROSS_GXX GLORP_CROSS_EMULATOR)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found; install the Debian packages "
                        "g++-aarch64-linux-gnu and qemu-user")
  endif()
endforeach()

set(CMAKE_C_COMPILER ${GLORP_CROSS_GCC})
set(CMAKE_CXX_COMPILER ${GLORP_CROSS_GXX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${GLORP_CROSS_EMULATOR})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${GLORP_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
