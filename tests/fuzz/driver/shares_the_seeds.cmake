# Runs the planted-fault target on six seeds as CTest runs a target split into shares:
# one seed alone (--only), the others in two shares (--except, --shard). Every seed must
# be replayed once and once only; a name that no seed has fails the run, naming it.
# Variables: TARGET (the program), WORK_DIR (a scratch folder).
file(REMOVE_RECURSE ${WORK_DIR})
set(seeds alpha bravo charlie delta echo costly)
foreach(seed IN LISTS seeds)
  file(WRITE ${WORK_DIR}/seeds/${seed} "${seed} seed")
endforeach()

set(replayed "")
foreach(run "--only=costly" "--except=costly;--shard=0/2" "--except=costly;--shard=1/2")
  execute_process(COMMAND ${TARGET} --seconds=0.1 --slow-seeds=0 ${run} --known-valid=${WORK_DIR}/seeds
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE told ERROR_VARIABLE told)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the run ${run} failed (${result}): ${told}")
  endif()
  string(REGEX MATCHALL "seeds/[a-z]+ took" lines "${told}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "seeds/([a-z]+) took" "\\1" seed "${line}")
    list(APPEND replayed ${seed})
  endforeach()
endforeach()
list(SORT replayed)
set(expected ${seeds})
list(SORT expected)
if(NOT replayed STREQUAL expected)
  message(FATAL_ERROR "the shares replayed ${replayed} instead of each of ${expected} once")
endif()

execute_process(COMMAND ${TARGET} --seconds=0 --except=foxtrot --known-valid=${WORK_DIR}/seeds
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE told ERROR_VARIABLE told)
if(result EQUAL 0 OR NOT told MATCHES "names a seed that no folder holds: foxtrot")
  message(FATAL_ERROR "a name that no seed has did not fail the run (${result}): ${told}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
