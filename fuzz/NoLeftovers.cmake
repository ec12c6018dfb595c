# Runs a replay program with TMPDIR pointing at an empty folder and fails when it leaves
# anything there: the harnesses that hand files to readers by name must remove them.
# cmake -DREPLAY=<program> -DSCRATCH=<folder to use> -P NoLeftovers.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(ENV{TMPDIR} ${SCRATCH})
execute_process(COMMAND ${REPLAY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${REPLAY} failed: ${result}")
endif()
file(GLOB left ${SCRATCH}/*)
file(REMOVE_RECURSE ${SCRATCH})
if(left)
  message(FATAL_ERROR "left behind: ${left}")
endif()
