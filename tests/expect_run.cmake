# Runs a Win32 program under Wine and checks its exit status and output
# (standard output and standard error together).
#   cmake -DPROGRAM=... -DARGS="a;b" -DEXIT=N -DMATCH=regex [-DMATCH1=regex -DMATCH2=regex ...]
#         [-DNOMATCH=regex] -DRUNNER=wine-run.sh -P expect_run.cmake
execute_process(COMMAND ${RUNNER} ${PROGRAM} ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
string(REPLACE "\r\n" "\n" out "${out}")  # Windows text output
message("${out}")
# What the emulator says as a Wine process dies is not the program's, and
# the runner passes none of it on.
if(out MATCHES "qemu: uncaught target signal [0-9]+ \\(|wine client error")
  message(FATAL_ERROR "the emulator's noise reached the output")
endif()
if(NOT status STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}")
endif()
# Every pattern given, however many (bench_run numbers them from 1).
# A pattern may hold a ';', so they are taken by name, not as a list.
set(names MATCH)
foreach(i RANGE 1 30)
  list(APPEND names MATCH${i})
endforeach()
foreach(name IN LISTS names)
  set(pattern "${${name}}")
  if(pattern AND NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "output does not match: ${pattern}")
  endif()
endforeach()
if(NOMATCH AND out MATCHES "${NOMATCH}")
  message(FATAL_ERROR "output matches what it must not: ${NOMATCH}")
endif()
message("1 passed, 0 failed")
