# 64-bit ARM (Debian arm64; 64-bit Raspberry Pi OS): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAGPUSH_TARGET_TRIPLET aarch64-linux-gnu)
set(TAGPUSH_TARGET_DEB_ARCH arm64)
set(TAGPUSH_TARGET_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
