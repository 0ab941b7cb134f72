# Registers a GoogleTest program with CTest as one test per test suite rather than one
# per test case: each test program loads well over a hundred shared libraries under the
# sanitizers, so a process per case spent more time starting than testing. The suites
# are listed from the built program just before the tests run (as gtest_discover_tests
# does with DISCOVERY_MODE PRE_TEST), so a new case or suite needs no CMake run.
#
#   velmora_add_test_suites(<target> ENVIRONMENT <var=value>... [TIMEOUT <seconds>])
#
# A suite named in VELMORA_LONG_TESTS (see velmora_long_test) gets its cost, and runs as
# as many processes as it has shares there, each on its share of the cases (GoogleTest's
# own sharding: a case added to the suite joins a share by itself).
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
set(VELMORA_SUITE_LONG \"${VELMORA_LONG_TESTS}\")
set(VELMORA_SUITE_INCLUDE \"${include_file}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/VelmoraTestSuitesList.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The entries that take longest, as "<name>=<seconds>" or "<name>=<seconds>/<shares>",
# the seconds those of the whole entry on two quiet processors of the debug build. CTest
# starts the costliest first (their COST): started last, one of them would run alone at
# the end while the other processor waits. A test named here by its suite or its CTest
# name gets its cost; one with shares is split into that many processes, each costing
# its share of the seconds.
#
#   velmora_long_test(<name> <seconds-out> <shares-out>)
# gives the cost of one process of a name (0 when it is not listed) and its shares (1
# when unsplit).
include(${CMAKE_CURRENT_LIST_DIR}/VelmoraLongTests.cmake)
function(velmora_long_test name seconds_var shares_var)
  velmora_long_entry(${name} "${VELMORA_LONG_TESTS}" seconds shares)
  set(${seconds_var} ${seconds} PARENT_SCOPE)
  set(${shares_var} ${shares} PARENT_SCOPE)
endfunction()

# Gives a test added by name its cost from VELMORA_LONG_TESTS, if it is listed there.
function(velmora_weigh_test name)
  velmora_long_test(${name} seconds shares)
  if(seconds GREATER 0)
    set_tests_properties(${name} PROPERTIES COST ${seconds})
  endif()
endfunction()
