# Runs bench check on a module, takes the bench dump command line that a
# row's FAIL prints as its replay (quoted for a POSIX shell), and runs it: the dump must meet the
# fault the check met, in the same words. With WITHOUT, a regular
# expression for arguments of the replay, the replay is run again without
# them and must not meet the fault: what they carry (a value, the updates
# before, a gauge installed beside) is what the fault needs. GAUGE: the
# gauge the row is said of, in a module of several. With -DSOLVED=N
# -DJSON=FILE, the row's figure values_solved in the check's --json file
# must be N or more.
#   cmake -DRUNNER=wine-run.sh -DPROGRAM=bench.exe -DMODULE=... -DROW=inputs [-DGAUGE=middle]
#         [-DWITHOUT=regex] [-DSOLVED=N -DJSON=FILE] -P check_replay.cmake
set(json_option)
if(DEFINED SOLVED)
  file(REMOVE ${JSON})
  set(json_option --json ${JSON})
endif()
execute_process(COMMAND ${RUNNER} ${PROGRAM} check ${MODULE} --seconds 1 ${json_option}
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
if(DEFINED SOLVED)
  file(READ ${JSON} text)
  string(JSON rows LENGTH "${text}" rows)
  math(EXPR last "${rows} - 1")
  set(solved)
  foreach(i RANGE ${last})
    string(JSON name GET "${text}" rows ${i} property)
    if(name STREQUAL ROW)
      string(JSON solved GET "${text}" rows ${i} figures values_solved)
    endif()
  endforeach()
  if(NOT solved GREATER_EQUAL SOLVED)
    message(FATAL_ERROR "the ${ROW} row solved \"${solved}\" values, not ${SOLVED} or more")
  endif()
endif()
if(GAUGE)
  string(REGEX REPLACE "^${GAUGE}: " "" fault "${fault}")
endif()
# The bench's line ends before its likely cause, or else before what the
# row says of where it came and how it reproduced.
string(REGEX REPLACE " \\(likely cause: .*$" "" fault "${fault}")
string(REGEX REPLACE "; .*$" "" fault "${fault}")
separate_arguments(arguments UNIX_COMMAND "${replay}")

function(run_dump arguments)
  execute_process(COMMAND ${RUNNER} ${PROGRAM} dump ${arguments}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
  string(REPLACE "\r\n" "\n" out "${out}")
  message("bench dump ${arguments}:\n${out}")
  string(FIND "${out}" "\nfault: ${fault}\n" at)
  set(status ${status} PARENT_SCOPE)
  set(at ${at} PARENT_SCOPE)
endfunction()

run_dump("${arguments}")
if(NOT status EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "the replay exited ${status} without the fault \"${fault}\"")
endif()
if(WITHOUT)
  set(fewer)
  set(skip_next FALSE)
  foreach(a IN LISTS arguments)
    if(skip_next)
      set(skip_next FALSE)
    elseif(a STREQUAL "--with" AND "--with" MATCHES "${WITHOUT}")
      set(skip_next TRUE)  # and the names after it
    elseif(NOT a MATCHES "${WITHOUT}")
      list(APPEND fewer "${a}")
    endif()
  endforeach()
  if(fewer STREQUAL arguments)
    message(FATAL_ERROR "the replay holds no argument that matches ${WITHOUT}")
  endif()
  run_dump("${fewer}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the replay without ${WITHOUT} exited ${status}: the fault does not need what it drops")
  endif()
endif()
message("1 passed, 0 failed")
