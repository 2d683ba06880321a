# Installation and packages. The native build installs the programs, their
# manual pages, the XScreenSaver description and the documents under the
# usual GNU folders, and CPack makes a Debian package of them; the Windows
# build installs glorp.scr with a read-me and the licence, and CPack makes a
# zip of those three files.
#
#   cmake --install build --prefix /usr/local
#   cmake --build build --target package           # glorp_1.1-1_amd64.deb
#   cmake --build build-windows --target package   # glorp-1.1-windows-x86_64.zip

# Debian keeps a package's documents under its package name, in lower case.
set(CMAKE_INSTALL_DOCDIR share/doc/glorp CACHE PATH "Documents (share/doc/glorp)")
include(GNUInstallDirs)

set(GLORP_MAINTAINER "Glorp developers <glorp@example.org>")
set(packaging_sources ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_output ${CMAKE_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME glorp)
set(CPACK_PACKAGE_VENDOR "The Glorp developers")
set(CPACK_PACKAGE_CONTACT "${GLORP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen screen saver: a warped picture lit as a relief")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# Packages are made from the build, never from a copy of the sources.
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  # The zip: glorp.scr at its top, beside README.txt and LICENSE.txt, both
  # with Windows line ends so that Notepad shows them as written.
  configure_file(${packaging_sources}/windows/README.txt ${packaging_output}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${packaging_output}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)

  install(TARGETS glorp RUNTIME DESTINATION .)
  install(FILES ${packaging_output}/README.txt ${packaging_output}/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  # glorp.scr goes in as built, the very file the Wine tests run.
  set(CPACK_PACKAGE_FILE_NAME glorp-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

# The programs a user runs: a new one is one more name here, with its manual
# page in man/.
set(GLORP_INSTALLED_PROGRAMS glorp glorp-frames glorp-picture)
install(TARGETS ${GLORP_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Where XScreenSaver's settings read the descriptions of screen savers.
install(FILES ${PROJECT_SOURCE_DIR}/resources/glorp.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# Manual pages, compressed as Debian wants them; man reads them either way.
find_program(GLORP_GZIP gzip REQUIRED)
file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
set(compressed_files)
foreach(page IN LISTS manual_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section ${name})
  set(compressed ${packaging_output}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_output}/man
                     COMMAND ${GLORP_GZIP} -9nc ${page} > ${compressed}
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${name}")
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND compressed_files ${compressed})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package's own documents: its changelog and the licence in
# Debian's copyright format. They are installed into the package only
# (component "debian"), not by a plain cmake --install.
set(GLORP_DEBIAN_VERSION ${PROJECT_VERSION}-1)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " GLORP_LICENSE_PARAGRAPH " ${licence}")
configure_file(${packaging_sources}/debian/copyright ${packaging_output}/copyright @ONLY)
configure_file(${packaging_sources}/debian/changelog ${packaging_output}/changelog @ONLY)
add_custom_command(OUTPUT ${packaging_output}/changelog.Debian.gz
                   COMMAND ${GLORP_GZIP} -9nc ${packaging_output}/changelog
                           > ${packaging_output}/changelog.Debian.gz
                   DEPENDS ${packaging_output}/changelog
                   COMMENT "Compressing the Debian changelog")
list(APPEND compressed_files ${packaging_output}/changelog.Debian.gz)
install(FILES ${packaging_output}/copyright ${packaging_output}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

add_custom_target(glorp-documents ALL DEPENDS ${compressed_files})

set(CPACK_GENERATOR DEB)
# Debian wants installed programs stripped.
set(CPACK_STRIP_FILES ON)
# Everything a plain install puts in place, and the Debian documents.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Glorp;ALL;/" "${CMAKE_BINARY_DIR};Glorp;debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLORP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Every monitor shows one endless animation at 640x480 with 256 colours: a
picture warped through two coordinate maps, one of which scrolls with the
clock, and shaded as a relief lit by a fixed light. Any key press or mouse
movement ends it.

The package holds glorp, which runs full screen on its own or as an
XScreenSaver screen saver, its description for the XScreenSaver settings,
glorp-frames, which renders the animation to PNG or GIF files without a
display, and glorp-picture, which turns a photo or any other image into a
picture for glorp.")
include(CPack)
