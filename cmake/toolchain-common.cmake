# What every cross build shares, included by the per-target toolchain files after they name the
# target: Debian's cross compilers (crossbuild-essential-ARCH), the target's libraries from
# multiarch (dpkg --add-architecture ARCH; libusb-1.0-0-dev:ARCH), and qemu-user to run what is
# built (tests, the help screen) on the target's instructions.
# Set before this file: TAGPUSH_TARGET_TRIPLET, TAGPUSH_TARGET_DEB_ARCH, CMAKE_SYSTEM_PROCESSOR,
# TAGPUSH_TARGET_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TAGPUSH_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAGPUSH_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TAGPUSH_TARGET_TRIPLET})

# Libraries, headers and CMake packages of the target only; programs (pkg-config, qemu) of this
# machine. Multiarch keeps the target's files under / itself, in the triplet's folders.
set(CMAKE_FIND_ROOT_PATH /usr/${TAGPUSH_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads only the target's .pc files (never this machine's). TAGPUSH_TARGET_EXTRA names
# a folder of target files that multiarch cannot install beside this machine's own (umockdev's
# development files and preload library; scripts/target-umockdev fills it): its .pc files come
# first.
set(tagpush_pc_dirs /usr/lib/${TAGPUSH_TARGET_TRIPLET}/pkgconfig /usr/share/pkgconfig)
# Kept in the environment too: the compiler checks read this file again without the cache.
if(TAGPUSH_TARGET_EXTRA)
  set(ENV{TAGPUSH_TARGET_EXTRA} "${TAGPUSH_TARGET_EXTRA}")
elseif(DEFINED ENV{TAGPUSH_TARGET_EXTRA})
  set(TAGPUSH_TARGET_EXTRA $ENV{TAGPUSH_TARGET_EXTRA})
endif()
if(TAGPUSH_TARGET_EXTRA)
  list(PREPEND tagpush_pc_dirs ${TAGPUSH_TARGET_EXTRA}/usr/lib/${TAGPUSH_TARGET_TRIPLET}/pkgconfig)
endif()
list(JOIN tagpush_pc_dirs ":" tagpush_pc_path)
set(ENV{PKG_CONFIG_LIBDIR} "${tagpush_pc_path}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "pkg-config (target .pc files through PKG_CONFIG_LIBDIR)")

# Target programs run under qemu-user. The dynamic loader and libraries are the target's own from
# multiarch (libc6:ARCH puts /lib/ld-linux-* in place), so no -L prefix is needed.
find_program(TAGPUSH_QEMU ${TAGPUSH_TARGET_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAGPUSH_QEMU})

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TAGPUSH_TARGET_DEB_ARCH})
