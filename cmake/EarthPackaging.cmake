# Packages of the install tree, made by `cpack` in the build folder: for
# Windows earth-win32.zip, the program alone; elsewhere a .tar.gz and a .deb
# of the program and the framework.
set(CPACK_PACKAGE_NAME earth)
set(CPACK_PACKAGE_VENDOR "Earth maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turning globe on SDL2, and the framework it is drawn with")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME earth-win32)
  # Of this build, the program component alone.
  set(CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR} ${PROJECT_NAME} program /)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Earth maintainers <maintainers@example.org>")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The program earth shows a world map turning on a globe in a window; the
package holds the shipped map in /usr/share/earth. Run it there.
.
The framework, static libraries with their headers, a CMake package
(find_package(Earth)) and a pkg-config file (earth): a checked SDL layer,
a screen with drawing primitives, input, checked binary files, and a TGA
reader and writer.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The program's libraries, SDL2 among them, as dpkg-shlibdeps finds them;
  # building against the framework needs SDL's headers as well.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-dev)
  # The program and the framework; the .deb adds its own files (component
  # deb), in the settings cpack reads per generator.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} program /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} framework /)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/EarthCPackOptions.cmake.in
    ${PROJECT_BINARY_DIR}/EarthCPackOptions.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/EarthCPackOptions.cmake)
  if(CMAKE_CROSSCOMPILING)
    # Named for the machine they run on, not the one that built them:
    # earth-1.0.0-Linux-aarch64.tar.gz and earth_1.0.0_arm64.deb.
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    endif()
  endif()
endif()

include(CPack)
