# `cmake --build BUILD --target package`: the Debian package, made by CPack
# from the install rules of install.cmake with the prefix /usr.

# The package's documentation: copyright, and the changelog and NEWS
# compressed as Debian wants them (native package: changelog.gz,
# NEWS.Debian.gz, which apt-listchanges shows on upgrade). The changelog's
# newest entry is the project's version: the package and --version never
# disagree with it.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog Q7_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT Q7_CHANGELOG_TOP MATCHES "^q7faalert \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${Q7_CHANGELOG_TOP}\", "
                      "not with version ${PROJECT_VERSION} of CMakeLists.txt")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
set(Q7_PACKAGE_DOCS "")
foreach(doc changelog NEWS)
  set(output ${CMAKE_BINARY_DIR}/packaging/${doc}.gz)
  if(doc STREQUAL "NEWS")
    set(output ${CMAKE_BINARY_DIR}/packaging/NEWS.Debian.gz)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/debian/${doc} > ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/${doc}
    VERBATIM)
  list(APPEND Q7_PACKAGE_DOCS ${output})
endforeach()
add_custom_target(q7faalert_changelog ALL DEPENDS ${Q7_PACKAGE_DOCS})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${Q7_PACKAGE_DOCS}
        DESTINATION share/doc/q7faalert)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME q7faalert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "q7faalert developers <q7faalert@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "end-of-life alert of a fixed-asset accounting module")
# The extended description; CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"q7faalert finds the assets of an account whose depreciation life ends in
the fixed-asset module's current period and tells the operators who hold
the alert authority, through the suite's message centre, by SMS (Kannel)
and by HTML e-mail (SMTP or a Maildir), each in the operator's language.

The package holds the program, its delivery libraries, the catalogs and
schema files, man pages, systemd units for a daily run per account that
tells each notice once per period, and libq7faalert.so, the component for a
host's own process.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private libraries are found by dpkg-shlibdeps where they are built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/conffiles
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
