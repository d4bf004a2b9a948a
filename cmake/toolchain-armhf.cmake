# 32-bit ARM, ARMv7 with hardware floating point (Debian armhf; 32-bit Raspberry Pi OS on a Pi 2 or
# later): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TAGPUSH_TARGET_TRIPLET arm-linux-gnueabihf)
set(TAGPUSH_TARGET_DEB_ARCH armhf)
set(TAGPUSH_TARGET_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
