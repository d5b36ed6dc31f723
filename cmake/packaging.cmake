# Installation where a Linux desktop finds the tool (programs, desktop entry, icon), and a Debian
# package of it: `cmake --install <build>` and `cd <build> && cpack`.
include(GNUInstallDirs)

install(TARGETS zemtar zemtar-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zemtar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zemtar.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemtar-service)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for ZEMTAR field modules on a serial line")
set(CPACK_PACKAGE_DESCRIPTION
    "Watches a ZEMTAR field module over a serial line (output voltage, current and PWM, DC supply, \
input potentiometer, inputs, version) and calibrates its DC supply measurement. zemtar-demo shows \
the tool on a simulated module.")
set(CPACK_PACKAGE_CONTACT "ZEMTAR Service maintainers <maintainers@example.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt libraries the programs link, the platform plugins, and the fonts the window asks for by
# name ("Arial" is met by Liberation Sans, the Chinese captions by a CJK font).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), \
libqt6serialport6 (>= 6.4), qt6-qpa-plugins, fonts-liberation2 | fonts-liberation, \
fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
