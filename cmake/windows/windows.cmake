# The Windows build, cross-compiled from Debian with mingw-w64 (scripts/windows, with
# cmake/windows/toolchain-mingw64.cmake and the Qt DLLs it builds). What differs from the Linux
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

# The program with a window: Qt's platform plugin is a DLL of its own (platforms/qwindows.dll beside
# the program, laid out by scripts/windows), so nothing of it is linked in. The program carries
# the tool's icon (Explorer, the Start menu and the installed programs' list show it) and its
# version, from a resource made here: the .ico from the same PNGs as the Linux icons.
enable_language(RC)
find_program(ZEMTAR_PNGTOPAM pngtopam REQUIRED)
find_program(ZEMTAR_PAMTOWINICON pamtowinicon REQUIRED)
function(zemtar_windows_program target)
  set(icon ${PROJECT_BINARY_DIR}/zemtar.ico)
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  if(NOT TARGET zemtar_windows_icon)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/windows/make-icon ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/make-icon
      VERBATIM)
    add_custom_target(zemtar_windows_icon DEPENDS ${icon})
  endif()
  string(REPLACE "." "," version_commas "${PROJECT_VERSION}.0")
  file(CONFIGURE OUTPUT ${resource} @ONLY CONTENT [=[
#include <winver.h>
1 ICON "@icon@"
1 VERSIONINFO
FILEVERSION @version_commas@
PRODUCTVERSION @version_commas@
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "ZEMTAR Service maintainers"
      VALUE "FileDescription", "ZEMTAR Service"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@target@"
      VALUE "LegalCopyright", "Copyright 2026 ZEMTAR Service maintainers"
      VALUE "OriginalFilename", "@target@.exe"
      VALUE "ProductName", "ZEMTAR Service"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
  target_sources(${target} PRIVATE ${resource})
  set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${icon})
  add_dependencies(${target} zemtar_windows_icon)
endfunction()
