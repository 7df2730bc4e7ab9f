# Runs an artwork generator and fails unless it writes the committed file.
# cmake -DGENERATOR=... -DARGS=... -DOUTPUT=... -DCOMMITTED=... -P check_output.cmake
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" ${ARGS} "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${COMMITTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} differs from the committed ${COMMITTED}: run the generator "
                      "again as tools/artwork/README.md says and commit its output.")
endif()
message(STATUS "${COMMITTED} is what ${GENERATOR} writes.")
