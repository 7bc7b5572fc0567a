# Installation and the Debian package.
#
# The program lives in the prefix (by default /opt/sxh480) beside the files it reads there, which are
# the administrator's: the access-code file, the key file, the wireless key piece and the program
# INI hold secrets or site settings and are never installed. What a desktop and the device manager
# must find (menu entry, icon, udev rule, documentation) goes to the system's own folders.
set(SXH_INSTALL_PREFIX "/opt/sxh480")
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${SXH_INSTALL_PREFIX} CACHE PATH "Where the program and its own files go" FORCE)
endif()
set(SXH_PACKAGE_NAME sxh480-tool)
set(SXH_PACKAGE_CONTACT "SXH480 Tool maintainers <service-tools@morva-electronics.example>")
set(SXH_UDEV_RULES_DIR "/lib/udev/rules.d" CACHE PATH "The system's udev rules folder")
set(SXH_SHARE_DIR "/usr/share")
set(SXH_DOC_DIR "${SXH_SHARE_DIR}/doc/${SXH_PACKAGE_NAME}")

install(TARGETS SXH480Tool RUNTIME DESTINATION .)
install(PROGRAMS scripts/write-access-codes DESTINATION . RENAME sxh480-write-access-codes)

configure_file(res/install/changelog.in changelog @ONLY)
# Debian wants the changelog compressed at the highest level and without a time stamp.
add_custom_command(OUTPUT changelog.gz
                   COMMAND gzip -9nc changelog > changelog.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(sxh_install_files ALL DEPENDS changelog.gz)

# The menu entry names the program by the prefix of this installation, which --prefix may change.
install(CODE "
  set(SXH_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/SXH480Tool\")
  configure_file(\"${PROJECT_SOURCE_DIR}/res/install/sxh480-tool.desktop.in\"
                 \"${PROJECT_BINARY_DIR}/sxh480-tool.desktop\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/sxh480-tool.desktop\" DESTINATION \"${SXH_SHARE_DIR}/applications\")
")
install(FILES res/install/sxh480-tool.svg DESTINATION ${SXH_SHARE_DIR}/icons/hicolor/scalable/apps)
install(FILES res/udev/60-sxh480.rules DESTINATION ${SXH_UDEV_RULES_DIR})
install(FILES README.md res/install/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${SXH_DOC_DIR})
install(FILES res/install/lintian-overrides DESTINATION ${SXH_SHARE_DIR}/lintian/overrides
        RENAME ${SXH_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SXH_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SXH_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool of the SX-H480 document scanner")
set(CPACK_PACKAGE_DESCRIPTION
    "A dialog-based program with which service engineers, factory line workers,
board checkers and administrators look into, adjust and repair an SX-H480
sheet-fed document scanner: counters and settings, mechanical and sensor
tests, adjustments, firmware and test scans.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SXH_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from the program itself (dpkg-shlibdeps). What it loads or runs
# without linking is named here: Qt's X11 platform plugin, the fonts its dialogs are drawn in, and
# the interpreter of the access-code writer.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-ipafont-gothic, fonts-dejavu-core, python3")
set(CPACK_STRIP_FILES ON)
include(CPack)
