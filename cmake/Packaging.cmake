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

# Two packages from one tree: glorp (the screen saver, glorp-frames, their
# manual pages and the XScreenSaver description; no image library) and
# glorp-picture (the converter, which links Magick++). Each install rule
# names its package's component. A new program is one more name in one of
# these lists, with its manual page in man/.
set(GLORP_PROGRAMS_glorp glorp glorp-frames)
set(GLORP_PROGRAMS_picture glorp-picture)
set(GLORP_PACKAGE_glorp glorp)
set(GLORP_PACKAGE_picture glorp-picture)
set(GLORP_COMPONENTS glorp picture)
foreach(component IN LISTS GLORP_COMPONENTS)
  install(TARGETS ${GLORP_PROGRAMS_${component}} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT ${component})
endforeach()

# Where XScreenSaver's settings read the descriptions of screen savers.
install(FILES ${PROJECT_SOURCE_DIR}/resources/glorp.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config COMPONENT glorp)

# Manual pages, compressed as Debian wants them; man reads them either way.
# Each goes with its program's package.
find_program(GLORP_GZIP gzip REQUIRED)
file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
set(compressed_files)
foreach(page IN LISTS manual_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section ${name})
  string(REGEX REPLACE "\\.[1-9]$" "" program ${name})
  set(compressed ${packaging_output}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_output}/man
                     COMMAND ${GLORP_GZIP} -9nc ${page} > ${compressed}
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${name}")
  set(page_component glorp)
  if(program IN_LIST GLORP_PROGRAMS_picture)
    set(page_component picture)
  endif()
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${page_component})
  list(APPEND compressed_files ${compressed})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT glorp)

# The Debian packages' own documents: the changelog and the licence in
# Debian's copyright format, in each package's documents folder. They go
# into the packages only: a component asked for by name gets them, a plain
# cmake --install does not (EXCLUDE_FROM_ALL).
set(GLORP_DEBIAN_VERSION ${PROJECT_VERSION}-1)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " GLORP_LICENSE_PARAGRAPH " ${licence}")
configure_file(${packaging_sources}/debian/copyright ${packaging_output}/copyright @ONLY)
foreach(component IN LISTS GLORP_COMPONENTS)
  set(GLORP_DEBIAN_PACKAGE ${GLORP_PACKAGE_${component}})
  set(debian_documents ${packaging_output}/${GLORP_DEBIAN_PACKAGE})
  configure_file(${packaging_sources}/debian/changelog ${debian_documents}/changelog @ONLY)
  add_custom_command(OUTPUT ${debian_documents}/changelog.Debian.gz
                     COMMAND ${GLORP_GZIP} -9nc ${debian_documents}/changelog
                             > ${debian_documents}/changelog.Debian.gz
                     DEPENDS ${debian_documents}/changelog
                     COMMENT "Compressing the Debian changelog of ${GLORP_DEBIAN_PACKAGE}")
  list(APPEND compressed_files ${debian_documents}/changelog.Debian.gz)
  install(FILES ${packaging_output}/copyright ${debian_documents}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${GLORP_DEBIAN_PACKAGE}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

add_custom_target(glorp-documents ALL DEPENDS ${compressed_files})

set(CPACK_GENERATOR DEB)
# Debian wants installed programs stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${GLORP_COMPONENTS})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLORP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GLORP_PACKAGE_NAME glorp)
set(CPACK_DEBIAN_GLORP_PACKAGE_SECTION x11)
# A plain apt install brings the converter, so images work; with
# --no-install-recommends glorp stays light and shows pictures made elsewhere.
set(CPACK_DEBIAN_GLORP_PACKAGE_RECOMMENDS glorp-picture)
set(CPACK_DEBIAN_GLORP_PACKAGE_SUGGESTS xscreensaver)
# Each description's first line is its package's synopsis: the summary above
# would be put before both, so it is left to CPack's default, which it does
# not put there.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
set(CPACK_COMPONENT_GLORP_DESCRIPTION
    "full-screen screen saver: a warped picture lit as a relief
Every monitor shows one endless animation at 640x480 with 256 colours: a
picture warped through two coordinate maps, one of which scrolls with the
clock, and shaded as a relief lit by a fixed light. Any key press or mouse
movement ends it.

The package holds glorp, which runs full screen on its own or as an
XScreenSaver screen saver, its description for the XScreenSaver settings,
and glorp-frames, which renders the animation to PNG or GIF files without a
display. Pictures made from images need glorp-picture.")

set(CPACK_DEBIAN_PICTURE_PACKAGE_NAME glorp-picture)
set(CPACK_DEBIAN_PICTURE_PACKAGE_SUGGESTS glorp)
set(CPACK_DEBIAN_PICTURE_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_PICTURE_DESCRIPTION
    "images made into pictures for the glorp screen saver
glorp-picture turns a photo or any other image (PNG, JPEG, GIF, BMP, WebP,
TIFF) into a 256-colour picture for glorp, placed where the animation shows
it and with a relief that looks good under its light, and can write one
frame of the animation with it. glorp runs it to show an image given with
--picture. It reads images with ImageMagick, within limits of its own.")
include(CPack)
