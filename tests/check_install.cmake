# The installation the README gives for a user without root: everything under a prefix of one's
# own. Installs the build into a fresh folder of the build tree and checks that the programs, their
# manual pages, the desktop entry and the metainfo are there. Run by CTest:
#   cmake -DBUILD=<build> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

set(prefix "${BUILD}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --strip --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${prefix}")
  message(FATAL_ERROR "cmake --install --prefix failed: ${errors}")
endif()

set(expected
  bin/zemtar bin/zemtar-demo bin/zemtar-virtual-module
  share/man/man1/zemtar.1.gz share/man/man1/zemtar-demo.1.gz share/man/man1/zemtar-virtual-module.1.gz
  share/applications/zemtar.desktop share/icons/hicolor/scalable/apps/zemtar.svg)
if(EXISTS "${BUILD}/src/cli")
  list(APPEND expected bin/zemtar-cli)
endif()
set(missing "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${prefix}/${file}")
    list(APPEND missing "${file}")
  endif()
endforeach()
file(GLOB metainfo "${prefix}/share/metainfo/*.metainfo.xml")
if(NOT metainfo)
  list(APPEND missing "share/metainfo/*.metainfo.xml")
endif()
file(REMOVE_RECURSE "${prefix}")
if(missing)
  message(FATAL_ERROR "not installed under the prefix: ${missing}")
endif()
