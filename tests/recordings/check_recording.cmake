# Replays one recording: rowfall-sim must end it by the program's own exit (the recorded
# Escape), with status 0, every checkpoint held and no line left unreached.
# Called by ctest with -DSIM=... -DRECORDING=...
execute_process(COMMAND ${SIM} ${RECORDING} OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE status)
string(STRIP "${said}" said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rowfall-sim ${RECORDING} ended with status ${status}: ${said}")
endif()
if(said MATCHES "never reached")
  message(FATAL_ERROR "lines of ${RECORDING} were never reached:\n${said}")
endif()
if(NOT said MATCHES "the program exited at .* checkpoints? held$")
  message(FATAL_ERROR "${RECORDING} did not replay to the program's exit with its checkpoints: ${said}")
endif()
