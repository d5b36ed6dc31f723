# The installation the README gives for a user without root: everything under a prefix of one's
# own, and nothing that only the Debian package has (its changelog, lintian's overrides). Installs
# the build into a fresh folder of the build tree and checks the files that are there, one by one,
# and what the installed papers say: the metainfo provides the four programs and its description
# names the command line, and each manual page refers to the others. Run by CTest:
#   cmake -DBUILD=<build> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

set(prefix "${BUILD}/install-check")
file(REMOVE_RECURSE "${prefix}")
# cmake --install writes the list of what it installed into the build; the README has users keep
# it to uninstall their own installation, so this check's list does not stay in its place.
set(manifest "${BUILD}/install_manifest.txt")
if(EXISTS "${manifest}")
  file(RENAME "${manifest}" "${manifest}.before-install-check")
endif()
function(restore_manifest)
  file(REMOVE "${manifest}")
  if(EXISTS "${manifest}.before-install-check")
    file(RENAME "${manifest}.before-install-check" "${manifest}")
  endif()
endfunction()
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --strip --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
restore_manifest()
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${prefix}")
  message(FATAL_ERROR "cmake --install --prefix failed: ${errors}")
endif()

set(problems "")

# Every file, and no other.
set(expected
  bin/zemtar bin/zemtar-cli bin/zemtar-demo bin/zemtar-virtual-module
  share/applications/zemtar.desktop
  share/bash-completion/completions/zemtar-cli
  share/doc/zemtar-service/copyright
  share/icons/hicolor/128x128/apps/zemtar.png share/icons/hicolor/16x16/apps/zemtar.png
  share/icons/hicolor/22x22/apps/zemtar.png share/icons/hicolor/24x24/apps/zemtar.png
  share/icons/hicolor/256x256/apps/zemtar.png share/icons/hicolor/32x32/apps/zemtar.png
  share/icons/hicolor/48x48/apps/zemtar.png share/icons/hicolor/64x64/apps/zemtar.png
  share/icons/hicolor/scalable/apps/zemtar.svg
  share/man/man1/zemtar-cli.1.gz share/man/man1/zemtar-demo.1.gz share/man/man1/zemtar-virtual-module.1.gz
  share/man/man1/zemtar.1.gz
  share/metainfo/invalid.example.zemtar.service.metainfo.xml)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  list(APPEND problems "installed but not expected: ${extra}" "expected but not installed: ${missing}")
endif()

# The metainfo: the four programs, and the command line in the description.
set(metainfo "${prefix}/share/metainfo/invalid.example.zemtar.service.metainfo.xml")
if(EXISTS "${metainfo}")
  file(READ "${metainfo}" text)
  string(REGEX MATCHALL "<binary>[^<]*</binary>" binaries "${text}")
  set(four "<binary>zemtar</binary>" "<binary>zemtar-demo</binary>" "<binary>zemtar-cli</binary>"
           "<binary>zemtar-virtual-module</binary>")
  if(NOT binaries STREQUAL four)
    list(APPEND problems "the metainfo provides ${binaries}")
  endif()
  string(REGEX MATCH "<description>.*</description>" description "${text}")
  string(FIND "${description}" "zemtar-cli reads, watches and calibrates a module" at)
  if(at LESS 0)
    list(APPEND problems "the metainfo's description does not name zemtar-cli")
  endif()
endif()

# The manual pages: each names the others under SEE ALSO (zemtar-cli's own page is made from its
# --help and has none).
find_program(gzip gzip REQUIRED)
foreach(page zemtar zemtar-demo zemtar-virtual-module)
  set(file "${prefix}/share/man/man1/${page}.1.gz")
  if(NOT EXISTS "${file}")
    continue()
  endif()
  execute_process(COMMAND ${gzip} -dc "${file}" OUTPUT_VARIABLE text RESULT_VARIABLE result)
  string(REGEX MATCH "\n\\.SH SEE ALSO\n[^\n]*(\n[^.][^\n]*|\n\\.BR [^\n]*)*" see_also "${text}")
  foreach(other zemtar zemtar-cli zemtar-demo zemtar-virtual-module)
    string(REPLACE "-" "\\-" escaped "${other}")
    string(FIND "${see_also}" ".BR ${escaped} (1)" at)
    if(NOT other STREQUAL page AND at LESS 0)
      list(APPEND problems "man ${page}: SEE ALSO does not name ${other}(1)")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ${gzip} -dc "${prefix}/share/man/man1/zemtar-cli.1.gz" OUTPUT_VARIABLE text)
string(FIND "${text}" ".SH NAME\nzemtar-cli \\- " at)
if(at LESS 0)
  list(APPEND problems "man zemtar-cli has no NAME line")
endif()

file(REMOVE_RECURSE "${prefix}")
if(problems)
  string(JOIN "\n  " problems ${problems})
  message(FATAL_ERROR "the installation under a prefix:\n  ${problems}")
endif()
