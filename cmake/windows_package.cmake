# The zip a Windows sysop unpacks (cpack -G ZIP in the Windows build folder): one folder
# splbay-VERSION-win64 with splbay.exe, baymend.exe and splbay-shell.exe, README.txt, the man
# pages as text in doc\, and the sample tape library and drop files in library\ and dropfiles\.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The folder itself is the installation: nothing like /usr inside it.
set(CPACK_PACKAGING_INSTALL_PREFIX "")

set(readme ${PROJECT_BINARY_DIR}/README.txt)
add_custom_command(OUTPUT ${readme}
                   COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${readme}
                           -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
                   DEPENDS ${PROJECT_SOURCE_DIR}/README.md
                           ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
                   VERBATIM)
add_custom_target(splbay_readme_text ALL DEPENDS ${readme})
install(FILES ${readme} DESTINATION .)
