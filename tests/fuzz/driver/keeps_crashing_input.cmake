# Runs the planted-fault target on a corpus whose one seed crashes it, and checks that
# the driver left that seed behind as "fuzz-crash-input".
# Variables: TARGET (the program), WORK_DIR (a scratch folder), SEED (the crashing seed).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
set(seed "${SEED}")
file(WRITE ${WORK_DIR}/corpus/seed ${seed})
execute_process(COMMAND ${TARGET} --seconds=1 --corpus=${WORK_DIR}/corpus
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "the planted fault did not end the target")
endif()
if(NOT EXISTS ${WORK_DIR}/fuzz-crash-input)
  message(FATAL_ERROR "the driver kept no input (the target ended with ${result})")
endif()
file(READ ${WORK_DIR}/fuzz-crash-input kept)
if(NOT kept STREQUAL seed)
  message(FATAL_ERROR "the driver kept \"${kept}\" instead of the crashing seed")
endif()
