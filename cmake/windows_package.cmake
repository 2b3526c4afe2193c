# The zip a Windows sysop unpacks (cpack -G ZIP in the Windows build folder): one folder
# splbay-VERSION-win64 with splbay.exe, baymend.exe and splbay-shell.exe, README.txt, the man
# pages as text in doc\, and the sample tape library, drop files and listings in library\,
# dropfiles\, listings\ and tape-listing\.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The folder itself is the installation: nothing like /usr inside it.
set(CPACK_PACKAGING_INSTALL_PREFIX "")

# README.txt is written for a Windows sysop (doc/README-windows.txt), not the developer's README.
set(readme ${PROJECT_BINARY_DIR}/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${PROJECT_BINARY_DIR}/README-windows.txt
               @ONLY)
add_custom_command(OUTPUT ${readme}
                   COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_BINARY_DIR}/README-windows.txt
                           -DOUT=${readme} -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
                   DEPENDS ${PROJECT_BINARY_DIR}/README-windows.txt
                           ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
                   VERBATIM)
add_custom_target(splbay_readme_text ALL DEPENDS ${readme})
install(FILES ${readme} DESTINATION .)
