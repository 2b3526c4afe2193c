# What the Linux cross builds share (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake):
# Debian's cross compiler for SPLBAY_CROSS_TRIPLE, the target's libraries from its sysroot
# (/usr/<triple>) or from multiarch packages (libarchive-dev:arm64), and ctest running the
# programs under qemu user-mode emulation (cmake/qemu-run.sh).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SPLBAY_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SPLBAY_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SPLBAY_CROSS_TRIPLE})

# The cross sysroot, and / for multiarch libraries (/usr/lib/<triple>) and their headers.
set(CMAKE_FIND_ROOT_PATH /usr/${SPLBAY_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build itself runs a program of the target (splbay-keys-man writes splbay(1)'s key table),
# and GoogleTest's discovery lists each test program's tests: both through the emulator.
find_program(SPLBAY_QEMU NAMES ${SPLBAY_QEMU_NAME} ${SPLBAY_QEMU_NAME}-static)
if(NOT SPLBAY_QEMU)
  message(FATAL_ERROR "${SPLBAY_QEMU_NAME} not found: the ${CMAKE_SYSTEM_PROCESSOR} build runs "
                      "its programs under qemu user-mode emulation (apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run.sh ${SPLBAY_QEMU}
                                  /usr/${SPLBAY_CROSS_TRIPLE})
