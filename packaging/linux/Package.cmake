# The Debian package (cpack -G DEB) and the files installed for it: man
# pages made from the programs' --help, the CLI's bash completion, the
# AppStream metainfo, the copyright file and the changelog.
set(PKG_SRC ${CMAKE_SOURCE_DIR}/packaging/linux)
set(PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PKG_OUT})
set(NDSTOLVANE_HOMEPAGE "https://github.com/ndstolvane/ndstolvane")
set(NDSTOLVANE_SCREENSHOT
  "https://raw.githubusercontent.com/ndstolvane/ndstolvane/main/res/screenshot.png")
set(NDSTOLVANE_MAINTAINER "The NDS Tolvane developers <ndstolvane@users.noreply.github.com>")

find_program(GZIP gzip)
if(NOT GZIP)
  message(FATAL_ERROR "gzip not found")
endif()
find_program(HELP2MAN help2man)
set(PKG_FILES)

# Man pages from --help, so the options are written once; the window
# program answers --help before it needs a display.
if(HELP2MAN)
  set(programs ndstolvane-cli "trim Nintendo DS ROM images from the command line")
  if(TARGET ndstolvane)
    list(APPEND programs ndstolvane "trim Nintendo DS ROM images dropped on a small window")
  endif()
  while(programs)
    list(POP_FRONT programs program whatis)
    set(page ${PKG_OUT}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${whatis}
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND PKG_FILES ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1)
  endwhile()
else()
  message(STATUS "help2man not found: no man pages (scripts/install-deps installs it)")
endif()

# Bash completion with the options of the CLI's --help.
add_custom_command(OUTPUT ${PKG_OUT}/ndstolvane-cli.bash
  COMMAND sh ${PKG_SRC}/make-completion.sh $<TARGET_FILE:ndstolvane-cli>
          ${PKG_SRC}/ndstolvane-cli.bash.in ${PKG_OUT}/ndstolvane-cli.bash
  DEPENDS ndstolvane-cli ${PKG_SRC}/make-completion.sh ${PKG_SRC}/ndstolvane-cli.bash.in
  COMMENT "Writing the bash completion of ndstolvane-cli"
  VERBATIM)
list(APPEND PKG_FILES ${PKG_OUT}/ndstolvane-cli.bash)
install(FILES ${PKG_OUT}/ndstolvane-cli.bash
  DESTINATION share/bash-completion/completions RENAME ndstolvane-cli)

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE (from "Permission" on, blank lines as " .").
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(COPYRIGHT_LICENCE_TEXT " ${licence}")
configure_file(${PKG_SRC}/copyright.in ${PKG_OUT}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

# The release notes, compressed without a time stamp as Debian wants.
add_custom_command(OUTPUT ${PKG_OUT}/changelog.gz
  COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${PKG_SRC}/changelog ${PKG_OUT}/changelog.gz
  DEPENDS ${PKG_SRC}/changelog
  VERBATIM)
list(APPEND PKG_FILES ${PKG_OUT}/changelog.gz)
install(FILES ${PKG_OUT}/copyright ${PKG_OUT}/changelog.gz DESTINATION share/doc/ndstolvane)

if(TARGET ndstolvane)
  configure_file(${PKG_SRC}/${NDSTOLVANE_APP_ID}.metainfo.xml.in
    ${PKG_OUT}/${NDSTOLVANE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PKG_OUT}/${NDSTOLVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
endif()

add_custom_target(ndst_package_files ALL DEPENDS ${PKG_FILES})

# --- CPack ----------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ndstolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The NDS Tolvane developers")
set(CPACK_PACKAGE_CONTACT "${NDSTOLVANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NDSTOLVANE_HOMEPAGE}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "trims Nintendo DS ROM images
NDS Tolvane cuts Nintendo DS ROM images (.nds) down to the size their header
says is in use, optionally keeping 512 more bytes for download play: in place,
as a copy beside the source or as a copy in another folder. It can name the
result after the game title stored in the ROM banner, and a save file follows
a ROM that is renamed.")
if(TARGET ndstolvane)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
This package holds the drop window (ndstolvane) and the command-line program
(ndstolvane-cli).")
  # The window's font, and Qt's own dialogs in the user's language; the
  # \"Trim this ROM\" file manager entry uses the MIME and desktop databases.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info, fonts-vlgothic | fonts-japanese-gothic")
endif()
include(CPack)

# The package made, judged, installed into a scratch root and tried; needs the
# window and the man pages, as the package does.
if(NDSTOLVANE_BUILD_TESTS AND TARGET ndstolvane AND HELP2MAN)
  add_test(NAME linux_package COMMAND bash ${PKG_SRC}/check-package.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(linux_package PROPERTIES TIMEOUT 120)
endif()
