# cmake -P helper for tests of a program's exit code: runs PROGRAM with ARGS (a ;-list) and
# fails unless it exits with EXPECT and its output (stdout and stderr) contains MATCH.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 60)
if(NOT code STREQUAL "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: exit ${code}, expected ${EXPECT}\n${out}${err}")
endif()
if(DEFINED MATCH)
  string(FIND "${out}${err}" "${MATCH}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} ${ARGS}: output lacks \"${MATCH}\"\n${out}${err}")
  endif()
endif()
