# What `cmake --install` puts under the prefix, in two components:
# "program", the earth program with the shipped map and its credit, and
# "framework", the display and files libraries with their headers, a CMake
# package (find_package(Earth)) and a pkg-config file (earth).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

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
  configure_file(${PROJECT_SOURCE_DIR}/assets/README.md ${PROJECT_BINARY_DIR}/MAP.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/README-win32.txt ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/MAP.txt ${PROJECT_BINARY_DIR}/README.txt
    DESTINATION . COMPONENT program)
else()
  install(TARGETS earth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/earth.tga ${PROJECT_SOURCE_DIR}/assets/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/earth COMPONENT program)
endif()
