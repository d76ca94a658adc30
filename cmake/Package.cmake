# The Debian packages (`make deb`, or `cpack -G DEB` in the build folder), made by CPack from
# the install components: pane (the book picker and the example programs) and pane-dev (the
# libraries, headers, CMake package and pane.pc). dpkg-shlibdeps names the shared libraries'
# packages as dependencies, so apt pulls in SDL2 and libpng.
set(PANE_DEB_MAINTAINER "Pane developers <pane@example.org>" CACHE STRING
    "Maintainer named in the Debian packages")

# Debian's documentation folder holds the copyright file and a changelog in its format.
set(PANE_DEB_DOC ${CMAKE_BINARY_DIR}/deb-doc)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE pane_license)
file(READ ${CMAKE_SOURCE_DIR}/src/app/LICENSE.glyphs pane_glyphs_license)
file(WRITE ${PANE_DEB_DOC}/copyright.in
     "Pane: the program and the toolkit are under the MIT licence; the glyphs of the Chinese\n"
     "font under the SIL Open Font License 1.1. Both follow.\n\n"
     "${pane_license}\n-----\n\n${pane_glyphs_license}")
configure_file(${PANE_DEB_DOC}/copyright.in ${PANE_DEB_DOC}/copyright COPYONLY)
string(TIMESTAMP pane_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${PANE_DEB_DOC}/changelog.in
     "pane (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Packaged from the Pane tree.\n\n"
     " -- ${PANE_DEB_MAINTAINER}  ${pane_changelog_date}\n")
add_custom_command(OUTPUT ${PANE_DEB_DOC}/changelog.gz
  COMMAND gzip -9nc ${PANE_DEB_DOC}/changelog.in > ${PANE_DEB_DOC}/changelog.gz
  DEPENDS ${PANE_DEB_DOC}/changelog.in VERBATIM)
add_custom_target(pane_deb_doc ALL DEPENDS ${PANE_DEB_DOC}/changelog.gz)
foreach(component runtime dev)
  if(component STREQUAL "runtime")
    set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pane)
  else()
    set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pane-dev)
  endif()
  install(FILES ${PANE_DEB_DOC}/copyright ${PANE_DEB_DOC}/changelog.gz DESTINATION ${docdir}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PANE_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PANE_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME pane)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION education)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Bible book picker on a simulated DOS PC
bookpick lets you pick one of the 66 books of the Bible, Genesis to
Revelation, from a list of their Chinese names, with the keys or the mouse.
It is a DOS program for a PC with a VGA, EGA, CGA or Hercules screen, and it
runs on a small simulated PC shown in an SDL2 window, or headless with a
script of input and PNG screenshots.

The example programs of the Pane toolkit come with it, in /usr/libexec/pane.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME pane-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsdl2-dev, libpng-dev, pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Pane windowing toolkit for the DOS PC's graphics screens (development files)
Pane draws overlapping frames, option menus, picklists, sliders and buttons
into the graphics screen of a simulated DOS PC, shown in an SDL2 window or
headless. This package holds its static libraries, their headers, a CMake
package (find_package(Pane): Pane::pane, Pane::sdl) and pane.pc.")

include(CPack)
