# The compiler flags of the project, each set written once: warnings and
# the sanitizers for every target (and for the consumer test's build), the
# builder's folders kept out of every file the build makes, the hardening
# of what ships, and the exact arithmetic the projection table needs.

set(EARTH_WARNING_FLAGS -Wall -Wextra -Wpedantic)
if(EARTH_WERROR)
  list(APPEND EARTH_WARNING_FLAGS -Werror)
endif()
# For compiling and for linking alike.
set(EARTH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_compile_options(${EARTH_WARNING_FLAGS})
if(EARTH_SANITIZE)
  add_compile_options(${EARTH_SANITIZER_FLAGS})
  add_link_options(${EARTH_SANITIZER_FLAGS})
endif()

# File names in debug information, assertions and __FILE__ are relative to
# the checkout and the build folder, whichever folders they are. The later
# map wins, and the build folder may lie inside the checkout.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
if(WIN32)
  # No link time in the PE header (its checksum then stays the same too).
  # Release programs are stripped as they are linked, since strip would
  # stamp the header with a time again.
  add_link_options(-Wl,--no-insert-timestamp $<$<CONFIG:Release>:-s>)
endif()

# earth_harden(TARGET...): what Debian's hardening=+all gives its packages,
# for the targets that ship. On Linux: position-independent code, stack
# protector, fortified calls, stack clash protection, control-flow
# protection on x86-64, and read-only relocations bound at start; the
# toolchain's identification is left out (lintian counts it as an unneeded
# section). On Windows: ASLR and DEP. The sanitized builds keep their own
# flags (the sanitizers' runtime and fortified calls do not mix), and the web
# build has none of these.
set(EARTH_HARDEN_ELF OFF)
if(CMAKE_SYSTEM_NAME STREQUAL Linux AND NOT EARTH_SANITIZE)
  set(EARTH_HARDEN_ELF ON)
  include(CheckPIESupported)
  check_pie_supported()  # then POSITION_INDEPENDENT_CODE links programs as PIE
endif()
function(earth_harden)
  if(WIN32)
    foreach(target IN LISTS ARGN)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL EXECUTABLE)
        target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--nxcompat)
      endif()
    endforeach()
    return()
  endif()
  if(NOT EARTH_HARDEN_ELF)
    return()
  endif()
  # _FORTIFY_SOURCE needs optimisation, which only Debug builds go without.
  set(flags -fstack-protector-strong -fstack-clash-protection -fno-ident
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    list(APPEND flags -fcf-protection)
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE ${flags})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL EXECUTABLE)
      target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
      # The C runtime's start files bring their identification along.
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}> VERBATIM)
    endif()
  endforeach()
endfunction()

# earth_exact_arithmetic(TARGET): the projection table comes out the same to
# the bit on every build only if each of its operations rounds as written.
# A multiply and an add may not fuse into one rounding, as GCC lets them by
# default where the processor has the instruction (every aarch64); and
# 32-bit x86 (the Windows build, or any other) must compute in SSE2, not in
# x87's extended precision. PUBLIC: the tests that take the table's steps
# one by one must round as it does.
function(earth_exact_arithmetic target)
  target_compile_options(${target} PUBLIC -ffp-contract=off)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    target_compile_options(${target} PUBLIC -msse2 -mfpmath=sse)
  endif()
endfunction()
