# Runs tarnwick-level-run and compares its whole output with a file.
# -DRUNNER=... -DINSTALL=... -DMAP=... -DSCRIPT=... -DEXPECTED=...
execute_process(COMMAND ${RUNNER} ${INSTALL} ${MAP} ${SCRIPT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarnwick-level-run failed (${rc}): ${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs.\n--- expected\n${expected}--- got\n${out}")
endif()
