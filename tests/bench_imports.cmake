# The bench's first process loads KERNEL32 and the C runtime alone (it only
# reads the command line, prints and watches its worker): a routine of
# USER32, GDI32 or ole32 that the bench starts calling without its row in
# bench/core/late_imports.cpp would put its DLL back in the import table.
#   cmake -DOBJDUMP=... -DPROGRAM=... -P bench_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the headers of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]*" names "${headers}")
string(REPLACE "DLL Name: " "" names "${names}")
if(NOT names STREQUAL "KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "${PROGRAM} imports ${names}, not KERNEL32.dll and msvcrt.dll alone")
endif()
message("imports KERNEL32.dll and msvcrt.dll alone\n1 passed, 0 failed")
