# The Debian packages (cpack -G DEB) and the files installed for them:
#   ndstolvane-cli  the command-line program, the language files, its man page
#                   and bash completion; no Qt, no X
#   ndstolvane      the window, its desktop entry, icons and AppStream
#                   metainfo, its man page; it depends on ndstolvane-cli,
#                   whose language files it reads
# Each man page is made from the program's --help and an include file with
# the sections --help has not (EXIT STATUS, FILES, EXAMPLES, ...). The
# package build is packaging/linux/build-debs.sh (make dist).
set(PKG_SRC ${CMAKE_SOURCE_DIR}/packaging/linux)
set(PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PKG_OUT})
set(NDSTOLVANE_HOMEPAGE "https://github.com/ndstolvane/ndstolvane")
set(NDSTOLVANE_SCREENSHOT
  "https://raw.githubusercontent.com/ndstolvane/ndstolvane/main/res/screenshot.png")
set(NDSTOLVANE_MAINTAINER "The NDS Tolvane developers <ndstolvane@users.noreply.github.com>")
# The first version in two packages: the single package before it held what
# ndstolvane-cli holds now.
set(NDSTOLVANE_SPLIT_VERSION 0.2.0)
include(${CMAKE_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)

find_program(GZIP gzip)
if(NOT GZIP)
  message(FATAL_ERROR "gzip not found")
endif()
find_program(HELP2MAN help2man)
set(PKG_FILES)

# Compressed without a name or time stamp, as Debian wants.
function(ndst_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# The man pages; the window program answers --help before it needs a
# display. The date is the sources', not the build's.
if(HELP2MAN)
  set(programs ndstolvane-cli:cli)
  if(TARGET ndstolvane)
    list(APPEND programs ndstolvane:gui)
  endif()
  foreach(entry ${programs})
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 program)
    list(GET entry 1 component)
    set(page ${PKG_OUT}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${NDSTOLVANE_SOURCE_DATE_EPOCH}
              ${HELP2MAN} --no-info --section=1 --include=${PKG_SRC}/${program}.h2m
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program} ${PKG_SRC}/${program}.h2m ${NDSTOLVANE_SOURCE_DATE_STAMP}
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND PKG_FILES ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1 COMPONENT ${component})
  endforeach()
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
  DESTINATION share/bash-completion/completions RENAME ndstolvane-cli COMPONENT cli)

# The user unit that watches a folder, off until the user enables it.
install(FILES ${PKG_SRC}/ndstolvane-watch@.service DESTINATION lib/systemd/user COMPONENT cli)

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE (from "Permission" on, blank lines as " .").
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(COPYRIGHT_LICENCE_TEXT " ${licence}")
if(NDSTOLVANE_SYSTEM_LIBRARIES)
  set(COPYRIGHT_COMMENT "")
else()
  set(COPYRIGHT_COMMENT [=[Comment: /usr/bin/ndstolvane-cli has one library linked in, from Debian's
 package of it: Nettle 3 (Copyright 2001-2022 Niels Möller and others;
 LGPL-3+ or GPL-2+, see /usr/share/common-licenses/LGPL-3 and GPL-2), for
 SHA-1. Rebuilding from this package's source relinks it.
]=])
endif()
configure_file(${PKG_SRC}/copyright.in ${PKG_OUT}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

# The release notes (Debian's name for those of a package made by the
# program's own authors), the README and the users' references, in each
# package's doc folder: the command line's (docs/cli.md) beside the README
# in ndstolvane-cli, the window's (docs/window.md) in ndstolvane, whose
# README is the command line's, which it depends on. The pages for
# developers stay in the sources.
ndst_gzip(${PKG_SRC}/changelog ${PKG_OUT}/changelog.gz)
ndst_gzip(${CMAKE_SOURCE_DIR}/README.md ${PKG_OUT}/README.md.gz)
ndst_gzip(${CMAKE_SOURCE_DIR}/docs/cli.md ${PKG_OUT}/cli.md.gz)
list(APPEND PKG_FILES ${PKG_OUT}/changelog.gz ${PKG_OUT}/README.md.gz ${PKG_OUT}/cli.md.gz)
install(FILES ${PKG_OUT}/copyright ${PKG_OUT}/changelog.gz ${PKG_OUT}/README.md.gz
  ${PKG_OUT}/cli.md.gz DESTINATION share/doc/ndstolvane-cli COMPONENT cli)

if(TARGET ndstolvane)
  file(MAKE_DIRECTORY ${PKG_OUT}/gui-doc)
  file(CREATE_LINK ../ndstolvane-cli/README.md.gz ${PKG_OUT}/gui-doc/README.md.gz SYMBOLIC)
  ndst_gzip(${CMAKE_SOURCE_DIR}/docs/window.md ${PKG_OUT}/gui-doc/window.md.gz)
  list(APPEND PKG_FILES ${PKG_OUT}/gui-doc/window.md.gz)
  install(FILES ${PKG_OUT}/copyright ${PKG_OUT}/changelog.gz ${PKG_OUT}/gui-doc/README.md.gz
    ${PKG_OUT}/gui-doc/window.md.gz DESTINATION share/doc/ndstolvane COMPONENT gui)
  configure_file(${PKG_SRC}/${NDSTOLVANE_APP_ID}.metainfo.xml.in
    ${PKG_OUT}/${NDSTOLVANE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PKG_OUT}/${NDSTOLVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo
    COMPONENT gui)
  install(FILES ${PKG_SRC}/ndstolvane.lintian-overrides DESTINATION share/lintian/overrides
    RENAME ndstolvane COMPONENT gui)
endif()

add_custom_target(ndst_package_files ALL DEPENDS ${PKG_FILES})

# --- CPack ----------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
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
set(CPACK_DEBIAN_PACKAGE_SOURCE ndstolvane)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(about "NDS Tolvane cuts Nintendo DS ROM images (.nds) down to the size their
header says is in use, optionally keeping 512 more bytes for download play:
in place, as a copy beside the source or as a copy in another folder. It
can name the result after the game title stored in the ROM banner, and a
save file follows a ROM that is renamed.
.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ndstolvane-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "trim Nintendo DS ROM images from the command line
${about}
This package holds the command-line program, ndstolvane-cli, for scripts,
servers and terminals, and the language files that both programs read.")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "ndstolvane (<< ${NDSTOLVANE_SPLIT_VERSION})")
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "ndstolvane (<< ${NDSTOLVANE_SPLIT_VERSION})")
set(CPACK_COMPONENTS_ALL cli)
if(TARGET ndstolvane)
  set(CPACK_DEBIAN_GUI_PACKAGE_NAME ndstolvane)
  set(CPACK_DEBIAN_GUI_DESCRIPTION "trim Nintendo DS ROM images dropped on a small window
${about}
This package holds the drop window, ndstolvane, with its menu entry; the
command-line program comes with it.")
  # The command line's language files; the window's font, and Qt's own
  # dialogs in the user's language; a font with Japanese glyphs for the
  # window in Japanese. The "Trim this ROM" file-manager entry uses the MIME
  # and desktop databases.
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "ndstolvane-cli (= ${PROJECT_VERSION}), fonts-dejavu-core, qt6-translations-l10n")
  set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS
    "desktop-file-utils, shared-mime-info, fonts-vlgothic | fonts-japanese-gothic")
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
include(CPack)

# The packages built as make dist builds them, twice in two folders and
# compared, judged by lintian, installed into a scratch root and tried;
# needs the window and the man pages, as the packages do.
if(NDSTOLVANE_BUILD_TESTS AND TARGET ndstolvane AND HELP2MAN)
  add_test(NAME linux_package
    COMMAND bash ${PKG_SRC}/check-package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/package-test)
  set_tests_properties(linux_package PROPERTIES TIMEOUT 1200)
endif()
