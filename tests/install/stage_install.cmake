# Installs BUILD_DIR into an emptied STAGE_DIR, so files left from an earlier run cannot pass
# for installed ones.
# First, what the install needs is made by building the game alone, as ./run.sh does: the
# compressed manual page is removed and made again by the `rowfall` target.
file(REMOVE_RECURSE ${STAGE_DIR})
file(REMOVE ${BUILD_DIR}/data/rowfall.6.gz)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target rowfall
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${BUILD_DIR}/data/rowfall.6.gz)
  message(FATAL_ERROR "building the rowfall target did not make what the install needs")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed: ${result}")
endif()
