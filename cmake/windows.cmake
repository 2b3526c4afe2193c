# The Windows build (cmake/mingw-w64-x86_64.cmake): the door, BAYMEND and SHELL, and the unit
# tests that do not need a pseudo-terminal or fork().
message(STATUS "splbay-tape is not built for Windows: a Windows board runs its own tape "
               "software from RESTORE.BAT")

# Windows 7 and later: the console, Winsock 2 and file calls the platform uses.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/googletest-source.cmake)
