# Replays one script and compares its frame hashes, its FM register log and its dumps with the
# expectations; a difference is reported by its first differing line and what was expected.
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

# The first line at which two files part, as a sentence about what the run gave.
function(first_difference what actual expected result)
  file(STRINGS ${actual} got)
  file(STRINGS ${expected} wanted)
  list(LENGTH got got_count)
  list(LENGTH wanted wanted_count)
  set(line 0)
  foreach(a e IN ZIP_LISTS got wanted)
    math(EXPR line "${line} + 1")
    if(NOT "${a}" STREQUAL "${e}")
      if(line GREATER got_count)
        set(text "the run ends before line ${line}, where the ${what} \"${e}\" was expected")
      elseif(line GREATER wanted_count)
        set(text "line ${line} is the ${what} \"${a}\", where the expectation ends")
      else()
        set(text "line ${line} is the ${what} \"${a}\", where \"${e}\" was expected")
      endif()
      set(${result} "${text}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  # Lines that differ only in what file(STRINGS) does not show (blank lines, line ends).
  set(${result} "the files differ in their blank lines or line ends" PARENT_SCOPE)
endfunction()

set(failed "")
foreach(kind hashes fm dumps)
  if(NOT EXISTS ${EXPECTED}.${kind})
    message(FATAL_ERROR "no expectation ${EXPECTED}.${kind}; see tests/replays/regenerate.sh")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}.${kind} ${EXPECTED}.${kind}
                  RESULT_VARIABLE differs)
  if(differs)
    if(kind STREQUAL "hashes")
      set(what "frame hash")
    elseif(kind STREQUAL "fm")
      set(what "FM write")
    else()
      set(what "dump line")
    endif()
    first_difference("${what}" ${OUT}.${kind} ${EXPECTED}.${kind} where)
    list(APPEND failed "${OUT}.${kind}: ${where}")
  endif()
endforeach()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR
          "the replay no longer matches ${EXPECTED}.*:\n  ${failed}\n"
          "If a rule was changed on purpose, check the new run against the rules and run "
          "tests/replays/regenerate.sh")
endif()
