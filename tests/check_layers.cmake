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
  # Only the headers matter: no object file, no dependency file, no preprocessed text.
  set(kept "")
  set(skip_next FALSE)
  foreach(argument IN LISTS arguments)
    if(skip_next)
      set(skip_next FALSE)
    elseif(argument STREQUAL "-o" OR argument STREQUAL "-MT" OR argument STREQUAL "-MF")
      set(skip_next TRUE)
    elseif(NOT argument STREQUAL "-MD")
      list(APPEND kept "${argument}")
    endif()
  endforeach()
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
