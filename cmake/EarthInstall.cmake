# What `cmake --install` puts under the prefix, in components: "program",
# the earth program with the shipped map, its credit and the manual page;
# "framework", the display and files libraries with their headers, a CMake
# package (find_package(Earth)) and a pkg-config file (earth); "licence",
# the licence's text. The .deb's own files are components of their own (see
# the end), left out of a plain install and of the .tar.gz.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# earth_configure_gzip(TEMPLATE OUTPUT): TEMPLATE with the project's
# @VARIABLES@ filled in, compressed as Debian's tools do: the most, and
# without a name or time.
function(earth_configure_gzip template output)
  get_filename_component(name ${output} NAME_WE)
  configure_file(${template} ${PROJECT_BINARY_DIR}/configured/${name} @ONLY)
  execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/configured/${name}
    OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The headers keep their folders under one of the project's own, so that
# "display/CScreen.h" meets no other project's display/ on the include path.
set(EARTH_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/earth)
set(EARTH_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Earth)

# --- The framework ------------------------------------------------------------

foreach(target display files)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME earth-${target})
  target_compile_features(${target} PUBLIC cxx_std_17)
endforeach()

# sdl2, the real SDL2 for programs, is defined beside display
# (src/display/CMakeLists.txt).
install(TARGETS display files sdl2 EXPORT EarthTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT framework)
# CPack strips the program (CPACK_STRIP_FILES); the libraries lose their
# debug information as Debian's tools strip them, keeping their symbols.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  foreach(library $<TARGET_FILE_NAME:display> $<TARGET_FILE_NAME:files>)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --enable-deterministic-archives
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/\${library}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()" COMPONENT framework)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/display ${PROJECT_SOURCE_DIR}/src/files
  DESTINATION ${EARTH_INSTALL_INCLUDEDIR} COMPONENT framework
  FILES_MATCHING PATTERN "*.h")
install(EXPORT EarthTargets NAMESPACE Earth::
  DESTINATION ${EARTH_INSTALL_CMAKEDIR} COMPONENT framework)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/EarthConfig.cmake.in
  ${PROJECT_BINARY_DIR}/EarthConfig.cmake INSTALL_DESTINATION ${EARTH_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/EarthConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/EarthConfig.cmake ${PROJECT_BINARY_DIR}/EarthConfigVersion.cmake
  DESTINATION ${EARTH_INSTALL_CMAKEDIR} COMPONENT framework)

# The pkg-config file finds the prefix from its own folder, so that the
# tree works wherever it is unpacked. The prefix is computed below a made-up
# root, which only the relative part of the path concerns.
file(RELATIVE_PATH EARTH_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" EARTH_PC_TO_PREFIX ${EARTH_PC_TO_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/earth.pc.in ${PROJECT_BINARY_DIR}/earth.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/earth.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT framework)

# --- The program ----------------------------------------------------------------

if(WIN32)
  # One folder: earth.exe reads the earth.tga beside it, and the texts are
  # for Notepad.
  install(TARGETS earth RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/earth.tga DESTINATION . COMPONENT program)
  # The map's credit as plain text: its Markdown without heading marks and
  # backquotes.
  file(READ ${PROJECT_SOURCE_DIR}/assets/README.md credit)
  string(REPLACE "`" "" credit "${credit}")
  string(REGEX REPLACE "(^|\n)# " "\\1" credit "${credit}")
  string(REPLACE "\n" "\r\n" credit "${credit}")
  file(WRITE ${PROJECT_BINARY_DIR}/MAP.txt "${credit}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/README.md)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/README-win32.txt ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/MAP.txt ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
    DESTINATION . COMPONENT program)
else()
  install(TARGETS earth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/earth.tga DESTINATION ${CMAKE_INSTALL_DATADIR}/earth COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME MAP.md COMPONENT program)
  # A .deb has Debian's copyright file instead.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  earth_configure_gzip(${CMAKE_CURRENT_LIST_DIR}/earth.1.in ${PROJECT_BINARY_DIR}/earth.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/earth.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()

# --- The .deb's own files ---------------------------------------------------------

# Components "deb" and "deb_dev", for the packages earth and earth-dev
# alone, as these name /usr: the desktop entry, which starts earth in
# /usr/share/earth, its icon and the AppStream metainfo that software
# centres list it by; and for each package Debian's copyright file (the
# licence and the map's terms, in Debian's machine-readable format) and
# changelog.
if(TARGET icon)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/earth.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/icon/earth.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${EARTH_ICON_SIZE}x${EARTH_ICON_SIZE}/apps
    COMPONENT deb EXCLUDE_FROM_ALL)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/earth.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/debian/${EARTH_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/${EARTH_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT deb EXCLUDE_FROM_ALL)

  # The licence's text as a paragraph of the copyright file: every line
  # indented by one space, an empty one as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE EARTH_LICENSE_TEXT)
  string(REGEX REPLACE "\n+$" "" EARTH_LICENSE_TEXT "${EARTH_LICENSE_TEXT}")
  string(REPLACE "\n\n" "\n.\n" EARTH_LICENSE_TEXT "${EARTH_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " EARTH_LICENSE_TEXT " ${EARTH_LICENSE_TEXT}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  earth_configure_gzip(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  set(debian_docs ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${debian_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/earth COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${debian_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/earth-dev COMPONENT deb_dev EXCLUDE_FROM_ALL)
endif()
