# The replay check's own test: expectations with a frame hash changed, an FM write more and a
# dump line fewer than the run gives must fail, each named by its first differing line and
# what was expected there.
# Called by ctest with -DSIM=... -DSCRIPT=<a replay script> -DEXPECTED=<its expectations>
# -DOUT=<a directory of its own> -DCHECK=<check_replay.cmake>.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(altered ${OUT}/altered)

file(STRINGS ${EXPECTED}.hashes hashes)
list(GET hashes 4 fifth)
string(REGEX REPLACE "[0-9a-f]$" "x" changed "${fifth}")
list(REMOVE_AT hashes 4)
list(INSERT hashes 4 "${changed}")
list(JOIN hashes "\n" text)
file(WRITE ${altered}.hashes "${text}\n")

file(READ ${EXPECTED}.fm fm)
file(WRITE ${altered}.fm "${fm}refresh=1 game=0 wave=0 frame=0 reg=0xff val=0xff\n")

file(STRINGS ${EXPECTED}.dumps dumps)
list(LENGTH dumps count)
math(EXPR last "${count} - 1")
list(GET dumps ${last} last_dump)
list(REMOVE_AT dumps ${last})
list(JOIN dumps "\n" text)
file(WRITE ${altered}.dumps "${text}\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DSCRIPT=${SCRIPT} -DEXPECTED=${altered}
          -DOUT=${OUT}/run -P ${CHECK}
  RESULT_VARIABLE status
  ERROR_VARIABLE report)
if(status EQUAL 0)
  message(FATAL_ERROR "altered expectations passed")
endif()
file(STRINGS ${EXPECTED}.fm fm_lines)
list(LENGTH fm_lines fm_count)
math(EXPR extra "${fm_count} + 1")
foreach(
  wanted
  "run.hashes: line 5 is the frame hash \"${fifth}\", where \"${changed}\" was expected"
  "run.fm: the run ends before line ${extra}, where the FM write \"refresh=1 game=0 wave=0 frame=0 reg=0xff val=0xff\" was expected"
  "run.dumps: line ${count} is the dump line \"${last_dump}\", where the expectation ends")
  string(FIND "${report}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report does not say\n  ${wanted}\nit says\n${report}")
  endif()
endforeach()
