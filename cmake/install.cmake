# The install layout, relative to the prefix:
#   bin/q7faalert
#   lib/q7faalert/              the delivery libraries and libq7faalert.so
#   share/q7faalert/resources/  the catalogs
#   share/q7faalert/schema/     the schema and demo SQL files
#   include/q7faalert.h, lib/pkgconfig/q7faalert.pc
#   share/man/man1, man5        the man pages
#   etc/q7faalert/              the example settings (/etc/q7faalert for /usr)
#   lib/systemd/system/         the service and timer templates
#   lib/tmpfiles.d/             the metrics folder's write access for the service
# The installed code finds its files from where it was loaded
# (src/platform/install_layout.h); nothing here is compiled into it.

set(Q7_PRIVATE_LIBDIR lib/q7faalert)

# The build tree's catalogs: the marker that the build tree's programs follow
# to the source tree's resources/. It is never installed.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/q7faalert-resources.path
     CONTENT "${CMAKE_SOURCE_DIR}/resources\n")

# libq7faalert.so: the component for a host's own process, behind a C
# interface. It carries its own copy of everything and exports only the
# q7faalert_ entries. It stands on the hosting layer, as the command-line
# program does, and on nothing of that program.
file(GLOB CAPI_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/capi/*.cpp)
add_library(q7faalert_capi SHARED ${CAPI_SRC})
target_link_libraries(q7faalert_capi PRIVATE q7hosting)
target_link_options(q7faalert_capi PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
set_target_properties(q7faalert_capi PROPERTIES
  OUTPUT_NAME q7faalert
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  PUBLIC_HEADER ${CMAKE_SOURCE_DIR}/src/capi/q7faalert.h)
add_dependencies(q7faalert_capi q7smsclient q7postlink)

# Man pages: one roff source each, compressed at build time.
set(Q7_MAN_PAGES q7faalert.1 q7faalert.toml.5)
set(Q7_MAN_OUTPUTS "")
foreach(page ${Q7_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/packaging/man/${page})
  set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing the man page ${page}"
    VERBATIM)
  list(APPEND Q7_MAN_OUTPUTS ${output})
endforeach()
add_custom_target(q7faalert_man ALL DEPENDS ${Q7_MAN_OUTPUTS})

# The pkg-config file names the private library folder, with an rpath, so
# that a host links and runs without a loader path of its own.
configure_file(${CMAKE_SOURCE_DIR}/packaging/q7faalert.pc.in ${CMAKE_BINARY_DIR}/q7faalert.pc @ONLY)

install(TARGETS q7faalert RUNTIME DESTINATION bin)
install(TARGETS q7smsclient q7postlink LIBRARY DESTINATION ${Q7_PRIVATE_LIBDIR})
# The account functions for any SQLite client (sqlite3 .load, the SQLite ODBC driver).
install(TARGETS q7sqlite_ext LIBRARY DESTINATION ${Q7_PRIVATE_LIBDIR})
install(TARGETS q7faalert_capi LIBRARY DESTINATION ${Q7_PRIVATE_LIBDIR} PUBLIC_HEADER DESTINATION include)
install(FILES ${CMAKE_BINARY_DIR}/q7faalert.pc DESTINATION lib/pkgconfig)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION share/q7faalert/resources
        FILES_MATCHING PATTERN "*.json")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schema/ DESTINATION share/q7faalert/schema
        FILES_MATCHING PATTERN "*.sql")
install(FILES ${CMAKE_BINARY_DIR}/man/q7faalert.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/man/q7faalert.toml.5.gz DESTINATION share/man/man5)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/q7faalert@.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/q7faalert@.timer
              ${CMAKE_SOURCE_DIR}/packaging/systemd/q7faalert-receipts.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/q7faalert-bounces.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/q7faalert-bounces.timer
        DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/q7faalert.tmpfiles
        DESTINATION lib/tmpfiles.d RENAME q7faalert.conf)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/examples/001-2026.xml
        DESTINATION share/doc/q7faalert/examples)

# The settings hold passwords: readable by the owner and the service's group
# only. Under the prefix /usr they go to /etc, as the package has them;
# elsewhere to <prefix>/etc. Decided at install time, when the prefix is known;
# file(INSTALL) adds DESTDIR itself, file(MAKE_DIRECTORY) does not.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(q7_etc \"/etc/q7faalert\")
  else()
    set(q7_etc \"\${CMAKE_INSTALL_PREFIX}/etc/q7faalert\")
  endif()
  file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/q7faalert.toml\"
       DESTINATION \"\${q7_etc}\"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${q7_etc}/requests\")
")

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
if(Q7_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/install_tests.cmake)
endif()
