# Cross-build for 32-bit ARM Linux with hardware floating point (armhf: Raspberry Pi OS 32-bit,
# Debian armhf) with Debian's g++-arm-linux-gnueabihf; ctest runs the tests under qemu-arm
# (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SPLBAY_CROSS_TRIPLE arm-linux-gnueabihf)
set(SPLBAY_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
