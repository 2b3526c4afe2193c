# Cross-build for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 under a 64-bit system) with Debian's
# g++-aarch64-linux-gnu; ctest runs the tests under qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SPLBAY_CROSS_TRIPLE aarch64-linux-gnu)
set(SPLBAY_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
