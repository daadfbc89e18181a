# Run by CTest (cmake -P): runs COMMAND ('|'-separated), which writes
# GENERATED, and fails when GENERATED differs from COMMITTED, the file in
# the tree that the same command made, so that a generator and its output
# never drift apart.
string(REPLACE "|" ";" command "${COMMAND}")
file(REMOVE ${GENERATED})
execute_process(COMMAND ${command} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(REPLACE ";" " " shown "${command}")
  message(FATAL_ERROR "the generator failed (${status}): ${shown}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${GENERATED} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  execute_process(COMMAND diff -u ${COMMITTED} ${GENERATED})
  message(FATAL_ERROR "${COMMITTED} differs from what its generator writes (${GENERATED}); "
                      "edit the generator's input rather than the file, and rerun it")
endif()
message(STATUS "${COMMITTED} is what its generator writes")
