# The Debian layout of what a sysop reads (cmake --install and cpack -G DEB alike): the man pages
# compressed, and /usr/share/doc/splbay with the copyright, the README, the changelog and the
# hosting examples (door script, xinetd service, systemd units, a DOOR32.SYS node folder).
find_program(SPLBAY_GZIP gzip REQUIRED)
set(SPLBAY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/splbay)

# gzip -9n: no name or time stamp inside, so the package is the same on every build.
function(splbay_gzip in out)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${SPLBAY_GZIP} -9nc ${in} > ${out}
                     DEPENDS ${in}
                     VERBATIM)
endfunction()

configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog
               @ONLY)
splbay_gzip(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_target(splbay_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${SPLBAY_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sample/hosting/ DESTINATION ${SPLBAY_DOC_DIR}/examples
        USE_SOURCE_PERMISSIONS)
