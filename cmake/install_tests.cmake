# Tests of the install layout, the in-process library and the package.
q7_test_program(install q7platform_core)

# A C host of libq7faalert.so, linked as a host would link it.
add_executable(q7capi_alert ${CMAKE_SOURCE_DIR}/tests/install/capi_alert.c)
target_include_directories(q7capi_alert PRIVATE ${CMAKE_SOURCE_DIR}/src/capi)
target_link_libraries(q7capi_alert PRIVATE q7faalert_capi Threads::Threads)
add_dependencies(q7capi_alert q7faalert)
add_test(NAME InProcess.CHost
         COMMAND ${CMAKE_SOURCE_DIR}/tests/install/capi_test.sh c ${CMAKE_BINARY_DIR})
# Python loads the library into an interpreter that was not built with the
# sanitizers, which their runtime refuses: the plain build runs this one.
if(NOT Q7_SANITIZE)
  add_test(NAME InProcess.PythonCtypesHost
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/capi_test.sh python ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR}/tests/install/capi_alert.py)
endif()
set_tests_properties(InProcess.CHost PROPERTIES TIMEOUT 120)
if(NOT Q7_SANITIZE)
  set_tests_properties(InProcess.PythonCtypesHost PROPERTIES TIMEOUT 120)
endif()

# The package: built once from this build tree (plain build only: a package
# of sanitizer-built binaries is no package), then unpacked and run with the
# source and build folders out of reach, linted and its units verified.
if(NOT Q7_SANITIZE)
  set(Q7_PACKAGE_TEST ${CMAKE_SOURCE_DIR}/tests/install/package_test.sh)
  set(Q7_PACKAGE_OUT ${CMAKE_BINARY_DIR}/package-test)
  add_test(NAME Package.Build COMMAND ${Q7_PACKAGE_TEST} build ${CMAKE_BINARY_DIR} ${Q7_PACKAGE_OUT})
  add_test(NAME Package.RunsFromUnpackedRootWithoutBuildOrSource
           COMMAND ${Q7_PACKAGE_TEST} run ${Q7_PACKAGE_OUT} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  add_test(NAME Package.Lintian COMMAND ${Q7_PACKAGE_TEST} lintian ${Q7_PACKAGE_OUT})
  add_test(NAME Package.SystemdUnitsVerify COMMAND ${Q7_PACKAGE_TEST} units ${Q7_PACKAGE_OUT})
  add_test(NAME Package.Hardening COMMAND ${Q7_PACKAGE_TEST} hardening ${Q7_PACKAGE_OUT})
  add_test(NAME Package.ServiceExposure COMMAND ${Q7_PACKAGE_TEST} security ${Q7_PACKAGE_OUT})
  add_test(NAME Package.AlertUnderTheServiceSandbox
           COMMAND ${Q7_PACKAGE_TEST} systemd-run ${Q7_PACKAGE_OUT})
  add_test(NAME Package.RemoveAndInstallKeepEnabledTimers COMMAND ${Q7_PACKAGE_TEST} maintscripts ${Q7_PACKAGE_OUT})
  set_tests_properties(Package.Build PROPERTIES FIXTURES_SETUP q7package TIMEOUT 300)
  set_tests_properties(Package.RunsFromUnpackedRootWithoutBuildOrSource Package.Lintian
                       Package.SystemdUnitsVerify Package.Hardening Package.ServiceExposure
                       Package.AlertUnderTheServiceSandbox Package.RemoveAndInstallKeepEnabledTimers
                       PROPERTIES FIXTURES_REQUIRED q7package TIMEOUT 300)
  set_tests_properties(Package.RunsFromUnpackedRootWithoutBuildOrSource
                       Package.AlertUnderTheServiceSandbox
                       PROPERTIES SKIP_RETURN_CODE 77)
endif()
