# Run by CTest (see VelmoraTestSuites.cmake): lists the suites of one test program,
# again only when the program (or the list's settings) is newer than the list, and adds a test for each (or for
# each share of a long suite).
if(NOT EXISTS "${VELMORA_SUITE_PROGRAM}")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/VelmoraLongTests.cmake")
if(NOT EXISTS "${VELMORA_SUITE_LIST}" OR
   NOT "${VELMORA_SUITE_LIST}" IS_NEWER_THAN "${VELMORA_SUITE_PROGRAM}" OR
   NOT "${VELMORA_SUITE_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
   NOT "${VELMORA_SUITE_LIST}" IS_NEWER_THAN "${VELMORA_SUITE_INCLUDE}")
  execute_process(COMMAND "${VELMORA_SUITE_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${VELMORA_SUITE_WORKING_DIRECTORY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${VELMORA_SUITE_PROGRAM} could not list its tests (${result})")
  endif()
  # A suite line starts in the first column and ends with "."; a comment may follow
  # ("# TypeParam = ..."). Case lines are indented.
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      velmora_long_entry("${suite}" "${VELMORA_SUITE_LONG}" cost shares)
      set(properties "WORKING_DIRECTORY \"${VELMORA_SUITE_WORKING_DIRECTORY}\" TIMEOUT ${VELMORA_SUITE_TIMEOUT}")
      if(cost GREATER 0)
        string(APPEND properties " COST ${cost}")
      endif()
      if(shares GREATER 1)
        math(EXPR last "${shares} - 1")
        foreach(share RANGE ${last})
          set(name "${suite}.share${share}of${shares}")
          string(APPEND script "add_test([==[${name}]==] \"${VELMORA_SUITE_PROGRAM}\" [==[--gtest_filter=${suite}.*]==])\n")
          string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${properties} ENVIRONMENT \"${VELMORA_SUITE_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shares};GTEST_SHARD_INDEX=${share}\")\n")
        endforeach()
      else()
        string(APPEND script "add_test([==[${suite}]==] \"${VELMORA_SUITE_PROGRAM}\" [==[--gtest_filter=${suite}.*]==])\n")
        string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES ${properties} ENVIRONMENT \"${VELMORA_SUITE_ENVIRONMENT}\")\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${VELMORA_SUITE_LIST}" "${script}")
endif()
include("${VELMORA_SUITE_LIST}")
