# Replays one script and compares its frame hashes, its FM register log and its dumps with the
# expectations.
# Called by ctest with -DSIM=... -DSCRIPT=... -DEXPECTED=<dir>/<name> -DOUT=<dir>/<name>.
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(
  COMMAND ${SIM} ${SCRIPT} --quiet --frame-hashes ${OUT}.hashes --fm-log ${OUT}.fm
  OUTPUT_FILE ${OUT}.dumps
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rowfall-sim ${SCRIPT} ended with status ${status}")
endif()
set(failed "")
foreach(kind hashes fm dumps)
  if(NOT EXISTS ${EXPECTED}.${kind})
    message(FATAL_ERROR "no expectation ${EXPECTED}.${kind}; see tests/replays/regenerate.sh")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}.${kind} ${EXPECTED}.${kind}
                  RESULT_VARIABLE differs)
  if(differs)
    list(APPEND failed "${OUT}.${kind} differs from ${EXPECTED}.${kind}")
  endif()
endforeach()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR
          "the replay no longer matches:\n  ${failed}\n"
          "If a rule was changed on purpose, check the new run against the rules and run "
          "tests/replays/regenerate.sh")
endif()
