# Turns the Linux build's compile_commands.json into one gcc response file per product source
# for the mingw-w64 compiler, in OUT. Run by tools/windows-syntax.sh:
#   cmake -DBUILD=<build> -DSOURCE=<tree> -DINCLUDE=<folder> -DOUT=<folder> -P commands.cmake
# Every source of the tree is taken but tests/, bench/ and tools/ (Linux-only helpers) and what
# the build generated, so a new source or library is checked without being named here.
cmake_minimum_required(VERSION 3.25)

file(READ "${BUILD}/compile_commands.json" database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

# gcc reads a response file as shell words: one quoted word a line.
function(quoted out)
  set(text "")
  foreach(argument IN LISTS ARGN)
    string(REPLACE "\\" "\\\\" argument "${argument}")
    string(REPLACE "\"" "\\\"" argument "${argument}")
    string(APPEND text "\"${argument}\"\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(number 0)
foreach(index RANGE ${last})
  string(JSON source GET "${database}" ${index} file)
  cmake_path(IS_PREFIX SOURCE "${source}" NORMALIZE inside)
  cmake_path(IS_PREFIX BUILD "${source}" NORMALIZE generated)
  if(NOT inside OR generated)
    continue()
  endif()
  cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE relative)
  if(relative MATCHES "^(tests|bench|tools)/")
    continue()
  endif()
  string(JSON command GET "${database}" ${index} command)
  separate_arguments(arguments UNIX_COMMAND "${command}")
  list(POP_FRONT arguments)

  # Kept: defines, include folders, the language level and the project's warning flags. Dropped:
  # the output, optimisation, debug information and the precompiled header: each source is
  # compiled with only what it includes, so a name of ours that windows.h renames in some include
  # orders only (ReplaceFile) is still caught.
  set(kept)
  set(skip_next FALSE)
  foreach(argument IN LISTS arguments)
    if(skip_next)
      set(skip_next FALSE)
    elseif(argument MATCHES "^-(include|o|c)$")
      set(skip_next TRUE)
    elseif(argument MATCHES "^-(fPIC|Winvalid-pch|O.*|g.*|fsanitize.*|fno-omit-frame-pointer)$")
    else()
      # Qt's platform folder: the Windows one, as a Qt for Windows build has it.
      string(REPLACE "/mkspecs/linux-g++" "/mkspecs/win32-g++" argument "${argument}")
      list(APPEND kept "${argument}")
    endif()
  endforeach()

  list(PREPEND kept -D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE)
  list(APPEND kept -isystem "${INCLUDE}")
  quoted(text -fsyntax-only ${kept} "${source}")
  math(EXPR number "${number} + 1")
  file(WRITE "${OUT}/${number}.rsp" "${text}")
endforeach()
message(STATUS "${number} sources to check")
