# The time packages give their files, and the date of the man pages, so that
# two builds of the same sources give the same bytes: SOURCE_DATE_EPOCH when
# it is set, else the time of the last commit, else the time the newest
# release notes were written (a source archive keeps file times).
#   include(cmake/SourceDateEpoch.cmake) sets NDSTOLVANE_SOURCE_DATE_EPOCH,
#   and NDSTOLVANE_SOURCE_DATE_STAMP to a file that changes when it does:
#   what carries the time depends on that file, so a build folder kept from
#   an older commit makes it again.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(NDSTOLVANE_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(NDSTOLVANE_SOURCE_DATE_EPOCH "")
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE NDSTOLVANE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET RESULT_VARIABLE git_failed)
    if(git_failed)
      set(NDSTOLVANE_SOURCE_DATE_EPOCH "")
    endif()
  endif()
  if(NOT NDSTOLVANE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CMAKE_SOURCE_DIR}/packaging/linux/changelog NDSTOLVANE_SOURCE_DATE_EPOCH
      "%s" UTC)
  endif()
endif()

set(NDSTOLVANE_SOURCE_DATE_STAMP ${CMAKE_BINARY_DIR}/source-date-epoch)
file(WRITE ${NDSTOLVANE_SOURCE_DATE_STAMP}.new "${NDSTOLVANE_SOURCE_DATE_EPOCH}\n")
configure_file(${NDSTOLVANE_SOURCE_DATE_STAMP}.new ${NDSTOLVANE_SOURCE_DATE_STAMP} COPYONLY)
