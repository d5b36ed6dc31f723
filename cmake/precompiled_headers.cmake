# Precompiled headers: the Qt and standard headers that most sources of the tool and of its tests
# include, parsed once per build instead of once per source. Two targets own them and compile
# nothing else: zemtar_precompiled_core (Qt Core) and zemtar_precompiled_widgets (Qt Core, Gui and
# Widgets). At the end of the configuration every library and program of the tree gets the widgets
# one when it reaches Qt Widgets through what it links, the core one otherwise.
#
# Clang only: it reads from a precompiled header just what a source uses, and the sanitizer build
# takes a third less time with them. g++ reads its header whole into every source (some hundred
# megabytes with the debug information): the normal build took as long with them as without.
#
# A target shares a header only when it is compiled with the same options as its owner: clang
# refuses a header made with other language options, so a mismatch fails the build. The owners
# link no more than Qt, so their definitions are among those of every user of the same modules. A
# target with compile options of its own (in the fuzzer build: the fuzzer and the code it
# instruments) parses its headers itself.
#
# The headers are Qt's and the standard library's, which do not change between two builds; the
# tool's own headers change all the time and stay out.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  return()
endif()
set(zemtar_precompiled_core
  <algorithm> <array> <chrono> <cstdint> <functional> <memory> <optional>
  <QByteArray> <QList> <QObject> <QString> <QTimer>)
set(zemtar_precompiled_widgets ${zemtar_precompiled_core}
  <QApplication> <QComboBox> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QRadioButton> <QWidget>)

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zemtar_precompiled.cpp
  CONTENT "// The precompiled header's owner compiles nothing of its own.\n")
foreach(kind core widgets)
  add_library(zemtar_precompiled_${kind} OBJECT ${PROJECT_BINARY_DIR}/zemtar_precompiled.cpp)
  set_target_properties(zemtar_precompiled_${kind} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(zemtar_precompiled_${kind} PRIVATE ${zemtar_precompiled_${kind}})
endforeach()
target_link_libraries(zemtar_precompiled_core PRIVATE Qt6::Core)
target_link_libraries(zemtar_precompiled_widgets PRIVATE Qt6::Widgets)

# Whether any of the libraries, or what they pass on to their users, is Qt Widgets.
function(zemtar_reaches_qt_widgets out)
  set(result FALSE)
  foreach(library IN LISTS ARGN)
    if(library STREQUAL "Qt6::Widgets")
      set(result TRUE)
    elseif(TARGET ${library})
      # Private links of a static library show as $<LINK_ONLY:...>: they pass on no headers.
      get_target_property(passed_on ${library} INTERFACE_LINK_LIBRARIES)
      if(passed_on)
        list(FILTER passed_on EXCLUDE REGEX "^\\$<LINK_ONLY:")
        zemtar_reaches_qt_widgets(reached ${passed_on})
        if(reached)
          set(result TRUE)
        endif()
      endif()
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(zemtar_use_precompiled_headers target)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  zemtar_reaches_qt_widgets(widgets ${libraries})
  if(widgets)
    target_precompile_headers(${target} REUSE_FROM zemtar_precompiled_widgets)
  else()
    target_precompile_headers(${target} REUSE_FROM zemtar_precompiled_core)
  endif()
  # A program keeps its classes with signals in its sources, each of which includes its own moc
  # output: the moc's compilation of a program is empty, and the header would only cost it the
  # loading.
  get_target_property(type ${target} TYPE)
  get_target_property(binary_dir ${target} BINARY_DIR)
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

function(zemtar_use_precompiled_headers_in directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_target_property(shared_options zemtar_precompiled_core COMPILE_OPTIONS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" AND options STREQUAL shared_options)
      zemtar_use_precompiled_headers(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zemtar_use_precompiled_headers_in(${subdirectory})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zemtar_use_precompiled_headers_in ${PROJECT_SOURCE_DIR})
