# Cross-building for 64-bit ARM Linux with Debian's aarch64-linux-gnu
# compilers. SDL2 and GoogleTest are Debian's own arm64 packages, installed
# beside the host's through multiarch: headers in /usr/include, libraries and
# CMake packages in /usr/lib/aarch64-linux-gnu, which the cross compilers and
# find_package search for this library architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs (Python, Xvfb, cpack's tools) are the host's. Libraries and CMake
# packages are found in the folders of this library architecture, which
# CMake searches instead of the host's x86_64-linux-gnu ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Tests and discovery run the programs through qemu's user-mode emulator; the
# arm64 loader and libc are the multiarch ones, where the host looks for them.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(EARTH_QEMU qemu-aarch64)
  if(EARTH_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${EARTH_QEMU})
  endif()
endif()
