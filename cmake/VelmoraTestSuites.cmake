# Registers a GoogleTest program with CTest as one test per test suite rather than one
# per test case: each test program loads well over a hundred shared libraries under the
# sanitizers, so a process per case spent more time starting than testing. The suites
# are listed from the built program just before the tests run (as gtest_discover_tests
# does with DISCOVERY_MODE PRE_TEST), so a new case or suite needs no CMake run.
#
#   velmora_add_test_suites(<target> ENVIRONMENT <var=value>... [TIMEOUT <seconds>])
function(velmora_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 1500)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT "
set(VELMORA_SUITE_PROGRAM \"$<TARGET_FILE:${target}>\")
set(VELMORA_SUITE_LIST \"${list_file}\")
set(VELMORA_SUITE_ENVIRONMENT \"${arg_ENVIRONMENT}\")
set(VELMORA_SUITE_TIMEOUT ${arg_TIMEOUT})
set(VELMORA_SUITE_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/VelmoraTestSuitesList.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
