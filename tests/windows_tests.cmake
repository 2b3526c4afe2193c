# The door's unit tests in the Windows build, run by ctest through wine. The tests below stay on
# Linux, each for the reason given; everything else runs on both.
set(SPLBAY_LINUX_ONLY_TESTS
    # The POSIX file system itself: mkdtemp, permissions, symbolic links, statvfs.
    door/platform/posix_files_test.cpp
    door/platform/posix_files_faults_test.cpp
    door/platform/posix_large_files_test.cpp
    door/platform/posix_own_files_test.cpp
    # Host paths and free space through statvfs on a scratch folder made with mkdtemp.
    door/app/native_paths_test.cpp
    # Runs the shell-form RESTORE.BAT with /bin/sh through fork and waitpid.
    door/app/restore_batch_test.cpp
    # The POSIX console's character set from the locale and SPLBAY_CHARSET (setenv, nl_langinfo).
    door/console/terminal_size_test.cpp
    # The POSIX caller line over socketpair and pipe2.
    door/line/posix_caller_line_test.cpp)
foreach(source ${SPLBAY_LINUX_ONLY_TESTS})
  list(FILTER DOOR_TEST_SOURCES EXCLUDE REGEX ".*/${source}$")
  message(STATUS "Linux only: tests/${source}")
endforeach()

# End to end on Windows: a caller on Linux (Python) reaches splbay.exe through a Windows BBS node
# (bbs_node.exe) that hands the door its socket in DOOR32.SYS.
find_package(Python3 COMPONENTS Interpreter)
add_executable(bbs_node ${CMAKE_CURRENT_SOURCE_DIR}/windows/bbs_node.cpp)
target_link_libraries(bbs_node PRIVATE ws2_32)
if(Python3_FOUND AND CMAKE_CROSSCOMPILING_EMULATOR)
  # The interpreter by its path, not as a target: ctest would run a target through the emulator,
  # and wine loses the script's exit status, so a failed check would pass.
  add_test(NAME wine_socket_session
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/socket_session_test.py
                   ${CMAKE_CROSSCOMPILING_EMULATOR} -- $<TARGET_FILE:bbs_node>
                   $<TARGET_FILE:splbay> ${PROJECT_SOURCE_DIR}/sample/library)
  set_tests_properties(wine_socket_session PROPERTIES TIMEOUT 180)
  # The further cases on a board of Windows paths, each a test of its own.
  foreach(case restore hangup door_sys local com console_keys)
    add_test(NAME wine_${case}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/socket_session_test.py
                     ${CMAKE_CROSSCOMPILING_EMULATOR} -- $<TARGET_FILE:bbs_node>
                     $<TARGET_FILE:splbay> ${PROJECT_SOURCE_DIR}/sample/library ${case})
    set_tests_properties(wine_${case} PROPERTIES TIMEOUT 180)
  endforeach()
  # The COM port case restarts wine's server so that it maps the port: nothing else may run in
  # the prefix meanwhile.
  set_tests_properties(wine_com PROPERTIES RUN_SERIAL TRUE)
endif()

# The zip a Windows sysop unpacks, made by cpack from this build and looked into.
if(Python3_FOUND)
  add_test(NAME windows_zip
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/zip_contents_test.py
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake
                   ${CMAKE_CURRENT_BINARY_DIR}/zip ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 120)
endif()
