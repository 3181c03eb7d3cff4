# Runs the program once and checks its exit status and what it printed.
#   -DPROGRAM=path -DARGS="a|b|c" -DEXPECT_CODE=n
#   [-DEXPECT_STDOUT=regex] [-DEXPECT_STDERR=regex]
#   [-DSTDOUT_FILE=path]: standard output goes there instead (/dev/full)
string(REPLACE "|" ";" arguments "${ARGS}")
if(DEFINED STDOUT_FILE)
  execute_process(COMMAND ${PROGRAM} ${arguments}
    RESULT_VARIABLE code OUTPUT_FILE ${STDOUT_FILE} ERROR_VARIABLE err)
  set(out "")
else()
  execute_process(COMMAND ${PROGRAM} ${arguments}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT code STREQUAL EXPECT_CODE)
  message(SEND_ERROR "exit status ${code}, expected ${EXPECT_CODE}")
endif()
if(DEFINED EXPECT_STDOUT AND NOT out MATCHES "${EXPECT_STDOUT}")
  message(SEND_ERROR "stdout does not match '${EXPECT_STDOUT}'")
endif()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(SEND_ERROR "stderr does not match '${EXPECT_STDERR}'")
endif()
message("--- stdout:\n${out}\n--- stderr:\n${err}")
