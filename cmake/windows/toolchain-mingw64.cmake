# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-threads variant, which
# Qt 6's std::thread and std::mutex need). Used for Qt itself and for the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEMTAR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMTAR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMTAR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMTAR_MINGW_PREFIX}-windres)
set(CMAKE_AR ${ZEMTAR_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZEMTAR_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

# Only the mingw sysroot and the Qt being built against are searched for libraries and headers;
# programs (moc, rcc, uic) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEMTAR_MINGW_PREFIX})
if(DEFINED ZEMTAR_QT_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZEMTAR_QT_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) is not linked in:
# Qt's DLLs and the programs share one copy of it, shipped beside them, as with any MinGW build of
# Qt. A copy linked into each DLL would give each its own runtime (its own exception and type
# information), and objects of one would cross into another.
