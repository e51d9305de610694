# The kit as one Debian package: `cpack -G DEB` in a build directory makes
# orvane-kit_<version>_<arch>.deb, installing below /usr. Included at the end
# of the top-level CMakeLists.txt, once every target exists.

# systemd units of the daemons, beside their sources. Packages put system
# units below /usr/lib/systemd/system whatever the prefix.
set(OV_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the daemons' systemd units are installed, relative to the prefix")
install(FILES
  ${CMAKE_SOURCE_DIR}/peers/reqrelayd/reqrelayd.service
  ${CMAKE_SOURCE_DIR}/peers/jobrelayd/jobrelayd@.service
  ${CMAKE_SOURCE_DIR}/peers/slipd/slipd.service
  DESTINATION ${OV_SYSTEMD_UNIT_DIR})

# Debian wants a copyright file and a compressed changelog in the package's
# doc directory; gzip -n keeps the archive the same from build to build.
set(_ov_pkg_name orvane-kit)
set(_ov_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${_ov_pkg_name})
set(_ov_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${_ov_changelog_gz}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${_ov_changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
add_custom_target(ov_package_docs ALL DEPENDS ${_ov_changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${_ov_doc_dir})
install(FILES ${_ov_changelog_gz} DESTINATION ${_ov_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${_ov_pkg_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane kit developers")
set(CPACK_PACKAGE_CONTACT "Orvane kit developers <kit@orvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network utilities of the Orvane kit, made to run on Linux")
set(CPACK_PACKAGE_DESCRIPTION
  "The kit's SLIP line tools (confview, linetalk, portkeep), the SNMP manager\n"
  "mibscan and DPI subagent library, the LPD print port driver with the\n"
  "orvane-spooler command, the desktop terminal object classes with the dkshell\n"
  "command, the platform libraries they run on, and the daemons they talk\n"
  "to (reqrelayd, jobrelayd, slipd) with systemd units.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships stripped programs and gzipped manual pages.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian/gzip-man.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvane.example.org/kit")
# dpkg-shlibdeps finds the system libraries the programs link (libc6,
# libstdc++6, libsqlite3-0, libfltk1.3, libx11-6, ...); the kit's own
# libraries are in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# The terminal clients the launchers start: telnet (HOSTTERM.EXE, and in an
# xterm HOSTTERMW.EXE), c3270 (BLOCKTERM.EXE) or x3270 (BLOCKTERMW.EXE).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "telnet, c3270 | x3270, xterm")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries sit in /usr/lib: the dynamic linker's cache is renewed once
# per dpkg run through the trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)

include(CPack)
