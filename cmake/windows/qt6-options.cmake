# How Qt 6 is built for Windows (loaded with cmake -C by scripts/windows): shared (Qt6Core.dll,
# Qt6Gui.dll, Qt6Widgets.dll and the plugins as DLLs, which the installer lays out beside the
# programs, so that a user can put a Qt of their own build in their place), release, only Qt Core,
# Gui and Widgets, with the libraries that Windows lacks built from Qt's own copies into them.
# scripts/windows keys Qt's cache folder by a hash of this file, the toolchain file and any patch,
# so that a change here builds Qt again.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")

# moc, rcc and uic are Debian's own (qt6-base-dev-tools), of the same Qt version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

foreach(feature network sql dbus testlib printsupport concurrent xml vulkan jpeg)
  set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# No OpenGL. Qt for Windows defaults to dynamic OpenGL, which does not follow OpenGL being
# switched off and then fails to compile: both are named.
set(INPUT_opengl no CACHE STRING "")
set(FEATURE_opengl OFF CACHE BOOL "")
set(FEATURE_opengl_dynamic OFF CACHE BOOL "")

# Debian's source of qtbase leaves out the Wintab header that tablet input on Windows needs; the
# programs take no tablet input.
set(FEATURE_tabletevent OFF CACHE BOOL "")

# Direct2D stays on: Qt Gui compiles its DirectWrite font engine and database only with it, and
# the windows platform plugin uses them. The Direct2D 1.1 platform plugin, a second copy of the
# windows one, is not built: the programs use the windows plugin.
set(FEATURE_direct2d ON CACHE BOOL "")
set(FEATURE_direct2d1_1 OFF CACHE BOOL "")

# Qt's own copies of the libraries that a Windows machine does not have.
set(FEATURE_system_zlib OFF CACHE BOOL "")
set(FEATURE_png ON CACHE BOOL "")
set(FEATURE_system_png OFF CACHE BOOL "")
set(FEATURE_freetype ON CACHE BOOL "")
set(FEATURE_system_freetype OFF CACHE BOOL "")
set(FEATURE_harfbuzz ON CACHE BOOL "")
set(FEATURE_system_harfbuzz OFF CACHE BOOL "")
set(FEATURE_pcre2 ON CACHE BOOL "")
set(FEATURE_system_pcre2 OFF CACHE BOOL "")
set(FEATURE_doubleconversion ON CACHE BOOL "")
set(FEATURE_system_doubleconversion OFF CACHE BOOL "")
set(FEATURE_icu OFF CACHE BOOL "")

# Widgets and parts of Qt Gui that the programs never use, left out to shorten Qt's build (the
# CI run builds it on a fresh machine): views, dialogs and text formats the window has no use for.
foreach(feature graphicsview mdiarea dockwidget toolbox calendarwidget datetimeedit dial lcdnumber
    keysequenceedit fontcombobox fontdialog colordialog filedialog wizard undoview columnview
    splashscreen systemtrayicon textodfwriter textmarkdownreader textmarkdownwriter pdf movie)
  set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# The platform plugin the programs start with; the installer ships it (platforms/qwindows.dll).
set(QT_QPA_DEFAULT_PLATFORM windows CACHE STRING "")
