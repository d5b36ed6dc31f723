# The Windows build, cross-compiled from Debian with mingw-w64 (scripts/windows, with
# cmake/windows/toolchain-mingw64.cmake and the static Qt it builds). What differs from the Linux
# build is here and in the if(WIN32) blocks of the folders' CMakeLists:
# - Qt without Serial Port, which has no Windows build here: the link's serial control, port
#   names, lock files and adapter lookup are Win32 code of their own (src/core/*win32*);
# - no tests, benchmark or virtual module: Qt Test is not built for Windows, and the virtual
#   module needs a pseudo-terminal. The Windows tests (tests/windows) drive the programs under
#   Wine against the Linux virtual module;
# - no Debian packaging: the installer is made with NSIS (packaging/windows).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)

# -O2, as the Linux build: at -O3, mingw-w64's GCC 12 warns that libstdc++'s own string copy
# (char_traits.h, inlined into an operator+) may overlap, which it cannot, and warnings are errors.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

set(BUILD_TESTING OFF)
set(ZEMTAR_BENCH OFF)

# A program with a window: Qt is static, so its platform plugins are linked in. The windows one
# for the desktop; offscreen and minimal come along for runs without one (QT_QPA_PLATFORM).
function(zemtar_windows_program target)
  qt_import_plugins(${target} INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin
    Qt6::QMinimalIntegrationPlugin)
endfunction()
