# The layers of src/ stand in order, one folder a layer:
# 1. No include runs back up: a folder's sources and headers include headers of the folders
#    below it alone (the table below).
# 2. The folders on the core's side of the line (core, cli, virtual_module) reach no header of Qt
#    Gui or Qt Widgets, directly or through a header of ours: each of their sources is
#    preprocessed again with its own command and -H, which lists every header the preprocessor
#    opens. (The preprocessing alone opens the same headers as a compilation, in a tenth of the
#    time; the build has compiled each source with that command.)
# 3. A name's folder shows in its namespace: each folder's names stand in the namespace named
#    after it.
# Run by CTest:
#   cmake -DSOURCE=<source tree> -DCOMMANDS=<build>/compile_commands.json -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# What each folder may include besides its own headers.
set(below_core "")
set(below_virtual_module core)
set(below_cli core)
set(below_widgets core)
set(below_window core widgets)
set(below_app core widgets window virtual_module)
set(folders core virtual_module cli widgets window app)

set(failures "")
file(GLOB entries RELATIVE "${SOURCE}/src" "${SOURCE}/src/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE}/src/${entry}" AND NOT entry IN_LIST folders)
    list(APPEND failures "src/${entry}: a folder the layers do not know; add it to tests/check_layers.cmake")
  endif()
endforeach()
foreach(folder IN LISTS folders)
  file(GLOB files "${SOURCE}/src/${folder}/*.h" "${SOURCE}/src/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([a-z_]+)/" _ "${line}")
      set(included "${CMAKE_MATCH_1}")
      if(NOT included STREQUAL folder AND NOT included IN_LIST below_${folder})
        file(RELATIVE_PATH name "${SOURCE}" "${file}")
        list(APPEND failures "${name}: ${line} runs back up (src/${folder} stands on ${below_${folder}})")
      endif()
    endforeach()
  endforeach()
endforeach()

# The sources that must stand on Qt Core and Qt Serial Port alone.
set(core_sources "/src/(core|cli|virtual_module)/[a-z_]+\\.cpp$")

file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(checked 0)
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  set(core FALSE)
  foreach(pattern IN LISTS core_sources)
    if(file MATCHES "${pattern}")
      set(core TRUE)
    endif()
  endforeach()
  if(NOT core)
    continue()
  endif()
  string(JSON command GET "${json}" ${i} command)
  string(JSON directory GET "${json}" ${i} directory)
  separate_arguments(arguments UNIX_COMMAND "${command}")
  # Only the headers matter: no object file, no dependency file, no preprocessed text. And the
  # source on its own, without the precompiled header (cmake/precompiled_headers.cmake), whose
  # headers -H would not list: g++ gets it as -include <header>, clang as -Xclang -include-pch
  # -Xclang <file> and -Xclang -include -Xclang <header>.
  set(kept "")
  list(LENGTH arguments count)
  set(at 0)
  while(at LESS count)
    list(GET arguments ${at} argument)
    set(following "")
    set(fourth "")
    math(EXPR next "${at} + 1")
    math(EXPR third "${at} + 3")
    if(next LESS count)
      list(GET arguments ${next} following)
    endif()
    if(third LESS count)
      list(GET arguments ${third} fourth)
    endif()
    if(argument MATCHES "^-(o|MT|MF)$" OR (argument STREQUAL "-include" AND following MATCHES "cmake_pch"))
      math(EXPR at "${at} + 2")
    elseif(argument STREQUAL "-Xclang" AND following MATCHES "^-include(-pch)?$" AND fourth MATCHES "cmake_pch")
      math(EXPR at "${at} + 4")
    else()
      if(NOT argument STREQUAL "-MD")
        list(APPEND kept "${argument}")
      endif()
      math(EXPR at "${at} + 1")
    endif()
  endwhile()
  execute_process(COMMAND ${kept} -E -H
    WORKING_DIRECTORY "${directory}" RESULT_VARIABLE result ERROR_VARIABLE headers OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    list(APPEND failures "${file}: does not preprocess on its own:\n${headers}")
  elseif(headers MATCHES "[A-Za-z0-9_./+-]*/(QtGui|QtWidgets)/[A-Za-z0-9_.]*")
    list(APPEND failures "${file} reaches ${CMAKE_MATCH_0}")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()

# 3. A name's folder shows in its namespace: each folder's files define names in the namespace
#    named after the folder alone (and in unnamed namespaces); a block of another folder's
#    namespace only declares classes that the file names.
foreach(folder IN LISTS folders)
  file(GLOB files "${SOURCE}/src/${folder}/*.h" "${SOURCE}/src/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name "${SOURCE}" "${file}")
    file(STRINGS "${file}" lines)
    set(foreign "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^namespace ([a-z_]+) {")
        if(NOT CMAKE_MATCH_1 STREQUAL folder)
          set(foreign "${CMAKE_MATCH_1}")
        endif()
      elseif(foreign AND line MATCHES "^}")
        set(foreign "")
      elseif(foreign AND NOT line MATCHES "^((class|struct) [A-Za-z0-9_]+;)?$")
        list(APPEND failures "${name}: defines in namespace ${foreign}, not ${folder}: ${line}")
        set(foreign "")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source of the core, the command line or the virtual module in ${COMMANDS}")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${checked} sources reach neither Qt Gui nor Qt Widgets")
