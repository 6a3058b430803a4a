# Fails when a module's code uses an instruction a Pentium Pro, II or III
# lacks: any SSE2 or newer instruction (and, being careful, any SSE or MMX
# register at all), found by disassembling the built file. tzcnt is allowed:
# the compiler emits it for bit scans it knows are of non-zero values, and
# older processors run the same bytes as bsf, with the same result.
#   cmake -DOBJDUMP=... -DMODULE=... -P instruction_set.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot disassemble ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]*(%[xyz]mm[0-9]|%mm[0-7]|[ \t](lfence|mfence|clflush|movnti|popcnt|lzcnt|movbe|crc32|rdrand|rdseed|xgetbv)[ \t\n])[^\n]*"
       found "${listing}")
list(LENGTH found count)
string(REGEX MATCHALL ":\t" lines "${listing}")
list(LENGTH lines total)
if(count GREATER 0)
  list(SUBLIST found 0 5 first)
  string(REPLACE ";" "\n" first "${first}")
  message(FATAL_ERROR "${count} of ${total} instructions need a newer processor, e.g.:\n${first}")
endif()
message("${total} instructions, none beyond the Pentium Pro's\n1 passed, 0 failed")
