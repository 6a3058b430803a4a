# Runs bench check on a module, takes the bench dump command line that a
# row's FAIL prints as its replay (quoted for a POSIX shell), and runs it: the dump must meet the
# fault the check met, in the same words.
#   cmake -DRUNNER=wine-run.sh -DPROGRAM=bench.exe -DMODULE=... -DROW=inputs -P check_replay.cmake
execute_process(COMMAND ${RUNNER} ${PROGRAM} check ${MODULE} --seconds 1
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
string(REPLACE "\r\n" "\n" out "${out}")
message("${out}")
if(NOT out MATCHES "(^|\n)FAIL ${ROW} +([^\n]*)\n")
  message(FATAL_ERROR "no FAIL ${ROW} row")
endif()
set(found "${CMAKE_MATCH_2}")
if(NOT found MATCHES "^(.*). replay: scripts/wine-run.sh [^ ]+ dump ([^\n]*)$")
  message(FATAL_ERROR "the ${ROW} row holds no replay: ${found}")
endif()
set(fault "${CMAKE_MATCH_1}")
set(replay "${CMAKE_MATCH_2}")
string(REGEX REPLACE " \\(likely cause: .*$" "" fault "${fault}")
separate_arguments(arguments UNIX_COMMAND "${replay}")

execute_process(COMMAND ${RUNNER} ${PROGRAM} dump ${arguments}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
string(REPLACE "\r\n" "\n" out "${out}")
message("bench dump ${replay}:\n${out}")
string(FIND "${out}" "\nfault: ${fault}\n" at)
if(NOT status EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "the replay exited ${status} without the fault \"${fault}\"")
endif()
message("1 passed, 0 failed")
