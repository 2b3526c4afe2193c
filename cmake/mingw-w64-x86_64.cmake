# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread and std::mutex need). The programs are linked statically: a sysop copies the .exe
# files and nothing else. ctest runs the tests through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPLBAY_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPLBAY_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPLBAY_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SPLBAY_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SPLBAY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(SPLBAY_WINE NAMES wine)
if(SPLBAY_WINE)
  # wine in a prefix of the build folder's own (cmake/wine-run.sh), never the user's ~/.wine.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
endif()
