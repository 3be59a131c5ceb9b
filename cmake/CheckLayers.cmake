# Checks the include rules of docs/architecture.md over the sources:
#   cmake -DSRC=<the src folder> -P cmake/CheckLayers.cmake
# Fails, naming each file and include, when a layer reaches up or sideways,
# when a system header of Windows or POSIX is included outside the layers
# that stand on the system, or when a front end includes a batch internal.

if(NOT SRC)
  message(FATAL_ERROR "CheckLayers: pass -DSRC=<the src folder>")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

# What each layer may include of ours, by the folder of the included file.
set(allowed_platform "platform")
set(allowed_core "platform;core")
set(allowed_jobs "platform;core;jobs")
set(allowed_ui "platform;core;jobs;ui")
set(allowed_cli "platform;core;jobs;cli")

# The batches' own parts: the front ends drive the batches, not their steps.
set(jobs_internals
  "jobs/BatchLedger.h;jobs/BatchProgress.h;jobs/RomRename.h;jobs/TargetName.h;jobs/TrimFile.h")

set(system_header_regex
  "^(windows|winbase|winuser|winnt|winreg|winerror|shellapi|shlobj|shlwapi|shobjidl|objbase|ole2|commctrl|commdlg|windowsx|knownfolders|xmllite|bcrypt|io|direct|unistd|fcntl|dirent|pwd|grp|spawn|termios|poll|dlfcn|pthread|(sys|linux)/[a-z_/]+)\\.h$")

set(errors "")
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" layer "${source}")
  file(STRINGS ${SRC}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(line MATCHES "include[ \t]*<")
      string(TOLOWER "${header}" lower)
      if(lower MATCHES "${system_header_regex}"
         AND NOT source MATCHES "^platform/(posix|win32)/"
         AND NOT source MATCHES "^ui/win32/")
        list(APPEND errors "${source}: <${header}> is a system header: only platform/posix, platform/win32 and ui/win32 include those")
      endif()
      if(header MATCHES "^Q[A-Za-z]+$" AND NOT source MATCHES "^ui/qt/")
        list(APPEND errors "${source}: <${header}> is Qt; only ui/qt includes Qt")
      endif()
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(NOT EXISTS ${SRC}/${header})
      continue()  # not one of ours (a generated or a library header)
    endif()
    if(DEFINED allowed_${layer})
      list(FIND allowed_${layer} "${target}" ok)
      if(ok EQUAL -1)
        list(APPEND errors "${source}: \"${header}\" is not below ${layer}/")
      endif()
    endif()
    # One system's platform layer, and one window layer, are theirs alone;
    # the native window layer may use the Windows platform's helpers.
    foreach(split "platform/(posix|win32)/" "ui/(qt|win32)/")
      string(REGEX MATCH "^${split}" theirs "${header}")
      string(REGEX MATCH "^${split}" own "${source}")
      if(theirs AND NOT own STREQUAL theirs
         AND NOT (source MATCHES "^ui/win32/" AND theirs STREQUAL "platform/win32/"))
        list(APPEND errors "${source}: \"${header}\" belongs to another system's or window's layer")
      endif()
    endforeach()
    if(layer STREQUAL "ui" OR layer STREQUAL "cli")
      list(FIND jobs_internals "${header}" internal)
      if(NOT internal EQUAL -1)
        list(APPEND errors "${source}: \"${header}\" is a batch's own part (use the batch)")
      endif()
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Include rules broken (docs/architecture.md):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "Include rules hold in ${count} files")
