# Hardening of the programs as Debian builds its packages: format-string warnings as errors,
# stack protection, fortified libc calls, position-independent executables, and a read-only
# relocation table bound at start (RELRO with BIND_NOW).
#
# The sanitizer build (ZEMTAR_SANITIZE, and the fuzzer build that goes with it) gets none of it:
# AddressSanitizer checks the stack and the libc calls itself and replaces the fortified ones.
#
# _FORTIFY_SOURCE works only when the compiler optimises, so it is set in the optimised build
# types alone (Release, RelWithDebInfo, MinSizeRel); a Debug build would only warn about it.
#
# Position independence: Qt is built with reduced relocations and puts -fPIC on everything that
# links it (-fPIE is not allowed with such a Qt: function addresses taken in the program would not
# match Qt's own). Code compiled with -fPIC and linked with -pie is a position-independent
# executable all the same, so only the link asks for -pie here.
#
# Windows programs are PE files, which know no RELRO or -pie; mingw-w64's linker already marks them
# for address-space randomisation and no-execute data.
if(ZEMTAR_SANITIZE OR ZEMTAR_FUZZ OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

add_compile_options(
  -Wformat -Werror=format-security
  -fstack-protector-strong
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
)
add_link_options(
  "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>"
  -Wl,-z,relro,-z,now
)
