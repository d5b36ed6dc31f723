# scripts/demo builds every program of the tree (every executable under src/) and the documents
# that the installation needs, so that the README's next steps work after it alone. Run by CTest:
#   cmake -DSOURCE=<source tree> -P check_demo_builds.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${SOURCE}/scripts/demo" demo)
string(REGEX MATCH "--target[^\n]*" targets "${demo}")
string(REPLACE " " ";" targets "${targets}")

file(GLOB_RECURSE lists "${SOURCE}/src/*/CMakeLists.txt")
set(programs "")
foreach(list IN LISTS lists)
  file(STRINGS "${list}" lines REGEX "^add_executable\\(")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^add_executable\\(([^ )]+).*" "\\1" program "${line}")
    list(APPEND programs "${program}")
  endforeach()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "no programs found under ${SOURCE}/src")
endif()

set(missing "")
foreach(target IN LISTS programs ITEMS zemtar-package-documents)
  if(NOT target IN_LIST targets)
    list(APPEND missing "${target}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "scripts/demo does not build: ${missing}")
endif()
