# Tests of the install layout, the in-process library and the package.
q7_test_program(install q7platform_core)

# A C host of libq7faalert.so, linked as a host would link it.
add_executable(q7capi_alert ${CMAKE_SOURCE_DIR}/tests/install/capi_alert.c)
target_include_directories(q7capi_alert PRIVATE ${CMAKE_SOURCE_DIR}/src/capi)
target_link_libraries(q7capi_alert PRIVATE q7faalert_capi)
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
