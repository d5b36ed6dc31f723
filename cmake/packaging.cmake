# Installation where a Linux desktop finds the tool, and a Debian package of it (zemtar-service):
# `cmake --install <build> --strip` and `cd <build> && cpack`. scripts/check-package builds the
# package and checks it.
#
# The installation holds the programs zemtar, zemtar-demo, zemtar-cli and zemtar-virtual-module,
# their manual pages, the desktop entry, the icons from 16 to 256 pixels and scalable, the AppStream
# metainfo and the copyright. The package adds what only a Debian package has: its changelog
# (changelog.Debian.gz) and lintian's overrides (cmake/package-programs.cmake puts them in), so that
# an installation into a prefix of one's own carries no Debian file. The programs are stripped.
include(GNUInstallDirs)

set(ZEMTAR_PACKAGE_NAME zemtar-service)
# The Debian revision: the package's version is PROJECT_VERSION-ZEMTAR_DEBIAN_REVISION, and the
# newest entry of packaging/debian/changelog must carry that version.
set(ZEMTAR_DEBIAN_REVISION 1)
set(ZEMTAR_METAINFO_ID invalid.example.zemtar.service)

set(zemtar_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(zemtar_staging ${PROJECT_BINARY_DIR}/packaging)
set(zemtar_docdir ${CMAKE_INSTALL_DATADIR}/doc/${ZEMTAR_PACKAGE_NAME})
find_program(ZEMTAR_GZIP gzip REQUIRED)
# Directories that the installation makes are 0755, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- programs -------------------------------------------------------------------------------
set(zemtar_programs zemtar zemtar-demo zemtar-virtual-module)
if(TARGET zemtar-cli)
  list(APPEND zemtar_programs zemtar-cli)
endif()
install(TARGETS ${zemtar_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- compressed documents: manual pages and the changelog --------------------------------------
# gzip -9n: best compression, and no name or time stamp in the file, so that two builds of the
# same sources give the same package.
set(zemtar_compressed)
function(zemtar_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZEMTAR_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
  set(zemtar_compressed ${zemtar_compressed} ${output} PARENT_SCOPE)
endfunction()

# The hand-written manual pages, with the version filled in.
foreach(program zemtar zemtar-demo zemtar-virtual-module)
  configure_file(${zemtar_packaging}/man/${program}.1 ${zemtar_staging}/man/${program}.1 @ONLY)
  zemtar_compress(${zemtar_staging}/man/${program}.1 ${zemtar_staging}/man/${program}.1.gz)
endforeach()

# zemtar-cli's manual page is made from its --help at build time, so that it always matches the
# program. The NAME line comes from the target's property ZEMTAR_MAN_SUMMARY where it is set.
if(TARGET zemtar-cli)
  find_program(ZEMTAR_HELP2MAN help2man)
  if(ZEMTAR_HELP2MAN)
    get_target_property(zemtar_cli_summary zemtar-cli ZEMTAR_MAN_SUMMARY)
    if(NOT zemtar_cli_summary)
      set(zemtar_cli_summary "command-line access to a ZEMTAR field module")
    endif()
    add_custom_command(OUTPUT ${zemtar_staging}/man/zemtar-cli.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${zemtar_staging}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${ZEMTAR_HELP2MAN} --no-info --section=1 "--name=${zemtar_cli_summary}"
              "--version-string=zemtar-cli ${PROJECT_VERSION}"
              --output=${zemtar_staging}/man/zemtar-cli.1 $<TARGET_FILE:zemtar-cli>
      DEPENDS zemtar-cli
      COMMENT "Making the manual page of zemtar-cli from its --help"
      VERBATIM)
    zemtar_compress(${zemtar_staging}/man/zemtar-cli.1 ${zemtar_staging}/man/zemtar-cli.1.gz)
  else()
    message(WARNING "help2man not found: the package will lack the manual page of zemtar-cli "
                    "(Debian package help2man)")
  endif()
endif()

file(STRINGS ${zemtar_packaging}/debian/changelog zemtar_changelog_head LIMIT_COUNT 1)
string(FIND "${zemtar_changelog_head}"
  "${ZEMTAR_PACKAGE_NAME} (${PROJECT_VERSION}-${ZEMTAR_DEBIAN_REVISION}) " zemtar_changelog_match)
if(NOT zemtar_changelog_match EQUAL 0)
  message(WARNING "packaging/debian/changelog starts with '${zemtar_changelog_head}', not with an "
                  "entry for ${PROJECT_VERSION}-${ZEMTAR_DEBIAN_REVISION}: add one")
endif()
zemtar_compress(${zemtar_packaging}/debian/changelog ${zemtar_staging}/changelog.Debian.gz)

add_custom_target(zemtar-package-documents ALL DEPENDS ${zemtar_compressed})

list(FILTER zemtar_compressed INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${zemtar_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zemtar_packaging}/debian/copyright DESTINATION ${zemtar_docdir})
# The package's own files, put into the staged package by cmake/package-programs.cmake: as
# (source, destination under the prefix) pairs.
set(CPACK_ZEMTAR_PACKAGE_ONLY_FILES
  ${zemtar_staging}/changelog.Debian.gz ${zemtar_docdir}/changelog.Debian.gz
  ${zemtar_packaging}/debian/lintian-overrides ${CMAKE_INSTALL_DATADIR}/lintian/overrides/${ZEMTAR_PACKAGE_NAME})

# --- bash completion of zemtar-cli, where bash-completion looks for it ---------------------------
install(FILES ${zemtar_packaging}/completion/zemtar-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# --- desktop entry, icons, metainfo ------------------------------------------------------------
install(FILES ${zemtar_packaging}/zemtar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# PNGs rendered from the SVG by packaging/icons/render.
install(DIRECTORY ${zemtar_packaging}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${zemtar_packaging}/icons/zemtar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${zemtar_packaging}/${ZEMTAR_METAINFO_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- the Debian package ------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEMTAR_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZEMTAR_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for ZEMTAR field modules on a serial line")
# One line of text a line of the Description field: lintian wants them under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ZEMTAR Service is the desktop tool a service technician uses to watch and"
  "calibrate one ZEMTAR field module over a serial line. Twice a second it"
  "shows the module's output voltage, current and PWM, its DC supply voltage,"
  "its input-potentiometer parameters, its four inputs and its version, and it"
  "calibrates the module's DC supply measurement. Its window speaks Chinese and"
  "English."
  ""
  "zemtar-cli reads, watches and calibrates a module from the command line,"
  "without a display: for production lines, burn-in racks and scripts, with"
  "text, JSON or CSV output."
  ""
  "For training without hardware, zemtar-demo shows the tool's window on a"
  "simulated module, and zemtar-virtual-module serves a simulated module on a"
  "pseudo-terminal for other programs.")
set(CPACK_PACKAGE_CONTACT "ZEMTAR Service maintainers <maintainers@example.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps, with the versions their packages ask for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link shows: Qt's platform plugins, and the fonts the window asks for by name
# ("Arial" is met by Liberation Sans, the Chinese captions by a CJK font).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-liberation2 | fonts-liberation, fonts-wqy-microhei | fonts-noto-cjk")
# Stripped programs, without the compilers' version notes. No debug symbols package: the one
# that cpack makes (CPACK_DEBIAN_DEBUGINFO_PACKAGE) has a broken md5sums file and no copyright.
set(CPACK_STRIP_FILES ON)
set(CPACK_ZEMTAR_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-programs.cmake)
# The control files (md5sums) 0644, as dpkg-deb wants them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
