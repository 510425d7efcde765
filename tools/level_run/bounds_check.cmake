# Runs tarnwick-level-run on a script that would take all memory or hold every
# frame, and checks that the run ends, that its transcript holds the expected
# lines and that its peak resident memory stays below a bound.
# -DRUNNER=... -DINSTALL=... -DMAP=... -DSCRIPT=... -DEXPECT=<regex%%regex...>
# [-DFRAMES=N] [-DMAX_RSS_MB=N] [-DTIME=/usr/bin/time]
set(args ${INSTALL} ${MAP} ${SCRIPT})
if(DEFINED FRAMES)
  list(APPEND args --frames ${FRAMES})
endif()
if(TIME AND EXISTS ${TIME})
  execute_process(COMMAND ${TIME} -v ${RUNNER} ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
else()
  message(WARNING "no ${TIME}: the peak memory is not checked")
  execute_process(COMMAND ${RUNNER} ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarnwick-level-run failed (${rc}): ${err}\n${out}")
endif()
string(REPLACE "%%" ";" expect "${EXPECT}")
foreach(line IN LISTS expect)
  if(NOT out MATCHES "${line}")
    string(SUBSTRING "${out}" 0 4000 head)
    message(FATAL_ERROR "no line matching '${line}' in the transcript:\n${head}")
  endif()
endforeach()
if(TIME AND EXISTS ${TIME})
  if(NOT err MATCHES "Maximum resident set size \\(kbytes\\): ([0-9]+)")
    message(FATAL_ERROR "no peak memory from ${TIME}:\n${err}")
  endif()
  math(EXPR peak_mb "${CMAKE_MATCH_1} / 1024")
  message(STATUS "peak resident memory ${peak_mb} MiB")
  if(DEFINED MAX_RSS_MB AND peak_mb GREATER MAX_RSS_MB)
    message(FATAL_ERROR "peak resident memory ${peak_mb} MiB, above ${MAX_RSS_MB} MiB")
  endif()
endif()
