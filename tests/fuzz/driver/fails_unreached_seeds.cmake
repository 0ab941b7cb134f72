# Runs the planted-fault target with one known-valid seed, SEED ("reached" or
# "unreached", which the target stops in front of its parser), and checks that the run
# passes with the first and fails with the second, naming the seed.
# Variables: TARGET (the program), WORK_DIR (a scratch folder), SEED.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/seeds)
file(WRITE ${WORK_DIR}/seeds/${SEED} "${SEED} seed")
execute_process(COMMAND ${TARGET} --seconds=0.2 --known-valid=${WORK_DIR}/seeds
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE told)
if(SEED STREQUAL "reached" AND NOT result EQUAL 0)
  message(FATAL_ERROR "a seed that reached the parser failed the run (${result}): ${told}")
endif()
if(SEED STREQUAL "unreached")
  if(result EQUAL 0)
    message(FATAL_ERROR "a known-valid seed that did not reach the parser passed")
  endif()
  if(NOT told MATCHES "1 of 1 known-valid seeds did not reach the parser:.*seeds/unreached")
    message(FATAL_ERROR "the run did not name the seed: ${told}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
