# Packages of the install tree, made by `cpack` in the build folder: for
# Windows earth-win32.zip, the program alone; elsewhere a .tar.gz of the
# whole tree and, in Debian's layout, two .debs: earth, the program, and
# earth-dev, the framework. Every one comes out the same, byte for byte,
# from the same commit (EarthCPackOptions.cmake.in, EarthRepack.cmake).
set(CPACK_PACKAGE_NAME earth)
set(CPACK_PACKAGE_VENDOR ${EARTH_MAINTAINER_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turning globe on SDL2, and the framework it is drawn with")
set(CPACK_VERBATIM_VARIABLES ON)
# The Windows program is stripped as it is linked (cmake/EarthFlags.cmake).
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
# CPack writes the archive generators' entries in the order the file system
# lists them and with the builder's owner; they are written again sorted.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/EarthRepack.cmake)
# The dates, and the settings cpack reads per generator.
configure_file(${CMAKE_CURRENT_LIST_DIR}/EarthCPackOptions.cmake.in
  ${PROJECT_BINARY_DIR}/EarthCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/EarthCPackOptions.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME earth-win32)
  # Of this build, the program component alone.
  set(CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR} ${PROJECT_NAME} program /)
else()
  set(CPACK_GENERATOR TGZ DEB)
  # The .tar.gz: program, framework and licence. The .debs: one per group
  # of components, their lists in the settings cpack reads per generator.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} program /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} framework /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} licence /)

  set(CPACK_COMPONENT_PROGRAM_GROUP earth)
  set(CPACK_COMPONENT_DEB_GROUP earth)
  set(CPACK_COMPONENT_FRAMEWORK_GROUP dev)
  set(CPACK_COMPONENT_DEB_DEV_GROUP dev)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${EARTH_MAINTAINER})

  set(CPACK_DEBIAN_EARTH_PACKAGE_NAME earth)
  set(CPACK_DEBIAN_EARTH_PACKAGE_SECTION graphics)
  # The program's libraries, SDL2 among them, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_EARTH_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_EARTH_DESCRIPTION "world map turning on a globe
The program earth shows a world map turning on a globe in a window, one
column further each frame. The package holds the shipped map in
/usr/share/earth; run it there, or start Earth from the desktop's menu.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME earth-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  # Programs built against the framework include SDL's headers and link it.
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS libsdl2-dev)
  set(CPACK_DEBIAN_DEV_DESCRIPTION "framework of the earth globe: SDL layer, drawing, TGA files
The static libraries the program earth is drawn with, their headers, a
CMake package (find_package(Earth)) and a pkg-config file (earth): a
checked SDL layer, a screen with drawing primitives, input, checked binary
files, and a TGA reader and writer.")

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
