# Cross-building for 32-bit Windows with Debian's MinGW-w64 compilers.
# The posix-thread variants are needed: the win32-thread ones lack
# std::mutex, which GoogleTest uses. Everything links statically, so the
# program needs no compiler runtime DLL next to it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and headers come from the MinGW sysroot only, and from the
# prefixes the caller passes in CMAKE_FIND_ROOT_PATH and CMAKE_PREFIX_PATH
# (our SDL2 and GoogleTest builds); never from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and discovery run the .exe files through Wine, by cmake/wine-run,
# which runs a program once more when Wine itself crashes.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
