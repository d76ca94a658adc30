# What `cmake --install` puts where (GNUInstallDirs paths), in two components:
#   runtime  bookpick, the example programs in a folder of their own (libexec/pane/), the
#            manual page, the desktop entry and its icons, the licences
#   dev      the layers' static libraries, their headers under include/pane/, the CMake
#            package (find_package(Pane): Pane::pane, Pane::sdl) and pane.pc for pkg-config
# The headers keep the tree's folders, so a program includes "host/HostMain.h" as the tree's
# own programs do, with include/pane as the include folder.
set(CMAKE_INSTALL_DOCDIR share/doc/pane CACHE PATH "Documentation folder (DATAROOTDIR/doc/pane)")
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Programs built on the installed package compile as C++20, as the toolkit's headers need.
target_compile_features(pane INTERFACE cxx_std_20)

# The layers' libraries and headers, in the order of the layer list.
set(pane_layer_targets)
foreach(layer ${PANE_LAYER_NAMES})
  list(APPEND pane_layer_targets pane_${layer})
  set_target_properties(pane_${layer} PROPERTIES EXPORT_NAME ${layer})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/${layer}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pane/${layer}
          COMPONENT dev FILES_MATCHING PATTERN "*.h")
endforeach()
set_target_properties(pane_sdl PROPERTIES EXPORT_NAME sdl)
install(TARGETS ${pane_layer_targets} pane pane_sdl EXPORT PaneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pane)
set(PANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pane)
install(EXPORT PaneTargets NAMESPACE Pane:: DESTINATION ${PANE_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/PaneConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/PaneConfig.cmake INSTALL_DESTINATION ${PANE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PaneConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PaneConfig.cmake ${CMAKE_BINARY_DIR}/PaneConfigVersion.cmake
        DESTINATION ${PANE_CMAKE_DIR} COMPONENT dev)

# pane.pc finds its prefix from its own place, so it holds wherever the files are installed.
file(RELATIVE_PATH PANE_PC_UP /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" PANE_PC_UP "${PANE_PC_UP}")
set(PANE_PC_LIBS "-lpane_sdl")
set(pane_reversed ${PANE_LAYER_NAMES})
list(REVERSE pane_reversed)
foreach(layer ${pane_reversed})
  get_target_property(type pane_${layer} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    string(APPEND PANE_PC_LIBS " -lpane_${layer}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/pane.pc.in ${CMAKE_BINARY_DIR}/pane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The programs: the book picker on the path, the examples in libexec/pane/.
install(TARGETS bookpick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
get_property(pane_programs GLOBAL PROPERTY PANE_PROGRAMS)
list(REMOVE_ITEM pane_programs bookpick)
install(TARGETS ${pane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pane COMPONENT runtime)

# The manual page, from the template and what bookpick --help prints; gzipped as installed.
set(PANE_MANPAGE ${CMAKE_BINARY_DIR}/bookpick.1)
add_custom_command(OUTPUT ${PANE_MANPAGE} ${PANE_MANPAGE}.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:bookpick> -DTOOL=$<TARGET_FILE:manpage>
          -DTEMPLATE=${CMAKE_SOURCE_DIR}/dist/bookpick.1.in -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${PANE_MANPAGE} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
  COMMAND gzip -9nkf ${PANE_MANPAGE}
  DEPENDS bookpick manpage ${CMAKE_SOURCE_DIR}/dist/bookpick.1.in ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
  VERBATIM)
# The icons, drawn by tools/mkicon.
set(PANE_ICONS ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${PANE_ICONS}/bookpick.png ${PANE_ICONS}/bookpick.svg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PANE_ICONS}
  COMMAND mkicon ${PANE_ICONS}/bookpick.png ${PANE_ICONS}/bookpick.svg
  DEPENDS mkicon VERBATIM)
target_link_libraries(mkicon PRIVATE PNG::PNG)
add_custom_target(pane_desktop_files ALL
  DEPENDS ${PANE_MANPAGE} ${PANE_ICONS}/bookpick.png ${PANE_ICONS}/bookpick.svg)

install(FILES ${PANE_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/dist/bookpick.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
install(FILES ${PANE_ICONS}/bookpick.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps COMPONENT runtime)
install(FILES ${PANE_ICONS}/bookpick.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/src/app/LICENSE.glyphs
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
