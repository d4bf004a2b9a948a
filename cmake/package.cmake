# The Debian package: `cpack -G DEB` in the build folder. Its dependencies come from
# dpkg-shlibdeps (dpkg-dev), which reads the libraries the binary links.
set(CPACK_PACKAGE_NAME tagpush)
set(CPACK_PACKAGE_VENDOR "tagpush developers")
set(CPACK_PACKAGE_CONTACT "tagpush developers <tagpush@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "send label files and raw commands to label printers over USB or the network")
set(CPACK_PACKAGE_DESCRIPTION
    "tagpush sends label files, byte for byte, to label printers attached by USB or reachable on
the network (raw TCP, port 9100). It also passes raw commands to USB printers and sets up a USB
printer's Wi-Fi. A udev rule lets the logged-in desktop user print without root.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The zsh folder is chosen from the prefix at install time (install.cmake), so the prefix must be
# /usr itself while the package's files are gathered, not a staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Package what is built: cpack (and the install target) do not build everything first, so that a
# package made while the tests run never starts a build of its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
