# The Debian packages: `cpack -G DEB` in the build folder makes tagpush_VERSION_ARCH.deb and, when
# the simulator is built, tagpush-sim_VERSION_ARCH.deb, one for each install component. Their
# library dependencies come from dpkg-shlibdeps (dpkg-dev), which reads the libraries each binary
# links; the architecture is dpkg's for a native build, and a toolchain file sets
# CPACK_DEBIAN_PACKAGE_ARCHITECTURE for another.
set(CPACK_PACKAGE_NAME tagpush)
set(CPACK_PACKAGE_VENDOR "tagpush developers")
set(CPACK_PACKAGE_CONTACT "tagpush developers <maintainers@tagpush.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The zsh folder is chosen from the prefix at install time (install.cmake), so the prefix must be
# /usr itself while the package's files are gathered, not a staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's libzint is not installed but unpacked with its control files (scripts/
# target-umockdev): dpkg-shlibdeps is told where, and reads its package from there.
if(CMAKE_CROSSCOMPILING AND TAGPUSH_TARGET_EXTRA)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${TAGPUSH_TARGET_EXTRA}/usr/lib)
endif()

# The descriptions: a synopsis, then lines of at most 79 characters (Debian's own limit is 80).
set(CPACK_DEBIAN_TAGPUSH_PACKAGE_NAME tagpush)
set(CPACK_DEBIAN_TAGPUSH_DESCRIPTION
    "send label files and raw commands to label printers
tagpush sends label files, byte for byte, to label printers attached by USB
or reachable on the network (raw TCP, port 9100). It also passes raw commands
to USB printers and prints their replies, and sets up the Wi-Fi of a printer
attached by USB. A udev rule lets the user logged in at the desktop print
without root.")
# A build without the simulator has the one component, which cpack packages without reading the
# component's own description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_TAGPUSH_DESCRIPTION}")

# The simulator links libumockdev (libumockdev0, found by dpkg-shlibdeps) and preloads umockdev's
# libumockdev-preload.so.0 into the command it runs, by its soname, which the loader finds in the
# multiarch library folder: Debian ships that library in the package umockdev.
set(CPACK_DEBIAN_SIM_PACKAGE_NAME tagpush-sim)
# Its renderer's libraries (libzint, libpng, zlib, FreeType) are found by dpkg-shlibdeps too; the
# fonts it draws text with are files it opens, so their packages are named here: DejaVu Sans
# Condensed Bold (fonts-dejavu-extra) for the scalable font, DejaVu Sans Mono Bold
# (fonts-dejavu-core) for the bitmap ones.
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS
    "tagpush (>= ${PROJECT_VERSION}), umockdev, fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIM_DESCRIPTION
    "simulated label printers to test tagpush print scripts
tagpush-sim runs a command, such as a print script that calls tagpush, with
simulated label printers attached: USB printers emulated through umockdev,
which the real libusb in tagpush finds and talks to, and network printers on
loopback addresses. A scenario file describes the printers: their ids and
strings, endpoints, replies and faults. After the command ends, tagpush-sim
reports what each printer received and exits with the command's status, so a
script can be tested in continuous integration without a printer. The printers
can also draw each label they receive to a PNG file, as it would be printed.")

# Package what is built: cpack (and the install target) do not build everything first, so that a
# package made while the tests run never starts a build of its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
