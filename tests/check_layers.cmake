# The layers below the window reach no header of Qt Gui or Qt Widgets, directly or through a header
# of ours: each of their sources is preprocessed again with its own command and -H, which lists
# every header the preprocessor opens. (The preprocessing alone opens the same headers as a
# compilation, in a tenth of the time; the build has compiled each source with that command.)
# Run by CTest:
#   cmake -DCOMMANDS=<build>/compile_commands.json -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# The sources that must stand on Qt Core and Qt Serial Port alone.
set(core_sources
  "/src/link/[a-z_]+\\.cpp$"
  "/src/toolkit/(numbers|timer|event_pump|termination_signals)\\.cpp$"
  "/src/monitor/decoding\\.cpp$"
  "/src/settings/calibration_sequence\\.cpp$"
  "/src/cli/[a-z_]+\\.cpp$"
)

file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(checked 0)
set(failures "")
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

if(checked EQUAL 0)
  message(FATAL_ERROR "no source of the link, the toolkit core or the decoding in ${COMMANDS}")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${checked} sources reach neither Qt Gui nor Qt Widgets")
