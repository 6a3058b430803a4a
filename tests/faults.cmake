# The bench against a gauge maker's faulty modules: one fixture module per
# kind of fault (tests/fixtures/broken_gauge.cpp with FAULT_<KIND>), each
# run once. Every row: the fixture, the bench command, the exit status, and
# words the output must hold. Whatever the fault, the bench names it in one
# line and ends: no crash, no hang, no false "no faults".
# An exception's name and details: Wine on an emulated processor gets the
# kind wrong now and then (a null write comes out as an illegal
# instruction), so the rows ask for a named exception at the right place.
set(X "[a-z][a-z ()-]+( [a-z]+ 0x[0-9A-F]+)? at")
set(FAULT_ROWS
  # kind                 command  exit  words
  "NULL_WRITE           |dump|1|fault: the callback of element 2 \\(Needle\\): ${X} fault_null_write.dll\\+0x[0-9A-F]+\n"
  "ILLEGAL_INSTRUCTION  |dump|1|fault: the callback of element 2 \\(Needle\\): ${X} fault_illegal_instruction.dll\\+0x[0-9A-F]+\n"
  "DIVIDE               |dump|1|fault: the callback of element 2 \\(Needle\\): ${X} fault_divide.dll\\+0x[0-9A-F]+\n"
  "STACK_OVERFLOW       |dump|1|fault: the callback of element 2 \\(Needle\\): ${X} fault_stack_overflow.dll\\+0x[0-9A-F]+\n"
  "NEVER_RETURNS        |dump --timeout 2|1|fault: the callback of element 2 \\(Needle\\) did not return within 2000 ms"
  "WAITS_FOREVER        |dump --timeout 1|1|fault: the callback of element 2 \\(Needle\\) did not return within 12 s of waiting \\(it ran for [0-9]+ ms of them\\)\n"
  "REENTER              |dump|1|calls into the module nest 17 deep"
  "NESTED_FOREVER       |dump --timeout 10|1|fault: the callback of element 2 \\(Needle\\) did not return within 10000 ms\n"
  "BREAKPOINT           |dump|1|fault: the callback of element 2 \\(Needle\\): ${X} fault_breakpoint.dll\\+0x[0-9A-F]+\n"
  "EXIT_PROCESS         |dump|1|fault: the callback of element 2 \\(Needle\\): the module called ExitProcess\\(0\\)"
  "WRONG_CLEANUP        |dump|1|removed 0 bytes of arguments, not 4"
  "CLOBBER              |dump|1|did not preserve EBX, ESI, EDI and EBP"
  "DIRECTION_FLAG       |dump|1|left the direction flag set"
  "EMPTY_FPU            |dump|1|returned no value in ST\\(0\\)"
  "FULL_FPU             |dump|1|left 3 values on the x87 stack, not 1"
  "TEXT_OVERRUN         |dump|1|the text callback of element 3 \\(String\\) wrote 9996 byte\\(s\\) past the 4 bytes it may use"
  "TEXT_ONE_PAST        |dump|1|the text callback of element 3 \\(String\\) wrote 1 byte\\(s\\) past the 4 bytes it may use \\(max_length 3 and the terminating zero\\)\n"
  "TEXT_BEFORE          |dump|1|the text callback of element 3 \\(String\\) wrote before its buffer\n"
  "TEXT_NO_ZERO         |dump|1|fault: the text callback of element 3 \\(String\\) wrote no terminating zero in the 4 bytes it may use \\(max_length 3 and the terminating zero\\): the host would read on past them\n"
  "TEXT_FAR             |dump|1|fault: the text callback of element 3 \\(String\\) wrote more than 20460 byte\\(s\\) past the 4 bytes it may use \\(max_length 3 and the terminating zero\\), through the host's guard, and faulted beyond it: ${X} fault_text_far.dll\\+0x[0-9A-F]+\n"
  "FOREIGN_ROOT         |dump|1|fault: update_elements was given [0-9a-fA-F]+, not the first element of any gauge \\(called by fault_foreign_root.dll\\)\n"
  "CYCLE                |dump|1|element 3 at [0-9A-Fa-f]+ is already in the tree: following_elements makes a cycle"
  "NO_LIST_END          |dump|1|element 3 at 0*10, listed by element 1, lies outside the module"
  "HUGE_TREE            |dump|1|the element tree holds more than 32 levels"
  "NULL_POINT_TABLE     |dump|1|element 2 \\(Needle\\): its point table is null"
  "NO_POINTS            |dump|1|element 2 \\(Needle\\): its point count 0 is not 1 to 1024"
  "NULL_CALLBACK        |dump|1|element 2 \\(Needle\\): its callback is null"
  "NULL_ROUTINE         |dump|1|gauge_update in the gauge header is null"
  "NULL_NAME            |dump|1|the gauge header's name 0*0 is not a string of the module"
  "NULL_HANDLER         |dump|1|mouse record 2 asks for events but its handler 0*0 is not a routine of the module"
  "MOUSE_NO_END         |dump|1|the mouse list at [0-9A-Fa-f]+ has no ListEnd within 256 records"
  "MOUSE_OPEN_GROUP     |dump|1|the mouse list ends with 1 group\\(s\\) still open"
  "HOST_IMAGE           |dump|1|install_mouse_areas was given [0-9A-Fa-f]+, not host_image \\+ 4"
  "READ_ONLY            |dump|1|element 1 \\(StaticImage\\) lies in read-only memory"
  "MISSING_BITMAP       |draw|1|element 1 \\(StaticImage\\): bitmap resource 4096 is missing from the module"
  "HUGE_BITMAP          |draw|1|bitmap resource 4096: its header claims 65536 x 65536 pixels, more than its 1128 bytes hold"
  "ENTRY_FALSE          |dump|1|the entry routine refused the load \\(it returned FALSE\\)"
  "ENTRY_FPU            |dump|1|fault: the entry routine \\(DllMain\\) changed the FPU control word from 0x037F to 0x0372 as Windows loaded the module, and left it so\n"
  "ENTRY_CRASH          |dump|1|fault: the entry routine \\(DllMain\\) at load: ${X} fault_entry_crash.dll\\+0x[0-9A-F]+\n"
  "BAD_SERVICE_POINTER  |dump|1|read_variable was given 0*1234, not a writable ModuleVariable of the module"
  "EXIT_BY_LOOKUP       |dump|1|fault: the module ended the process during the callback of element 2 \\(Needle\\) \\(exit status 0\\)\n"
  "ROUND_TO_ZERO        |dump fpu=0x027F|1|the callback of element 2 \\(Needle\\) changed the FPU control word from 0x027F to 0x0E7F"
  "TABLE_WRITE          |dump|1|fault: the callback of element 2 \\(Needle\\) wrote into the host's service table: the entry at 0x6C \\(update_elements\\) now holds fault_table_write.dll\\+0x[0-9A-F]+, not [0-9A-Fa-f]+\nFAULTS FOUND\n"
  "INEXACT              |dump LubePressure=1000|0|note: the callback of element 2 \\(Needle\\) left FP exception flags 0x20 raised.*no faults\n$"
  "TO_INTEGER           |dump fpu=0x0372 LubePressure=1e300|1|fault: the callback of element 2 \\(Needle\\) left an unmasked floating-point exception pending \\(status 0x[0-9A-F]+\\): the host's next x87 instruction would trap on it\n"
)
foreach(row IN LISTS FAULT_ROWS)
  table_row("${row}" kind command exit_status words)
  string(TOLOWER "fault_${kind}" name)
  set(resource)
  if(kind STREQUAL "HUGE_BITMAP")
    set(resource RESOURCE huge_bitmap.rc)
  endif()
  fixture_module(${name} ${resource} DEFINES FAULT_${kind})
  if(kind MATCHES "^ENTRY_")
    target_link_options(${name} PRIVATE -Wl,--entry,_fixture_entry@12)
  endif()
  separate_arguments(command)
  list(GET command 0 verb)
  list(REMOVE_AT command 0)
  set(args ${verb} $<TARGET_FILE:${name}>)
  if(verb STREQUAL "draw")
    list(APPEND args ${CMAKE_CURRENT_BINARY_DIR}/${name}.png)
  endif()
  bench_run(bench_${name} ${exit_status} ARGS ${args} ${command}
            MATCH "${words}" "(FAULTS FOUND|no faults)\n$")
endforeach()
# Every command checks the bitmaps the records name as it loads the module,
# not only the one that draws.
foreach(kind missing_bitmap huge_bitmap)
  bench_run(bench_dump_${kind} 1 ARGS dump $<TARGET_FILE:fault_${kind}>
            MATCH "fault: element 1 \\(StaticImage\\): bitmap resource 4096 " "FAULTS FOUND\n$")
endforeach()
# The same gauge is sound in range, under that state and with "invalid"
# masked out of range.
bench_run(bench_in_range_integer 0 ARGS dump $<TARGET_FILE:fault_to_integer> fpu=0x0372 LubePressure=2147483647
          MATCH "no faults\n$")
bench_run(bench_masked_integer 0 ARGS dump $<TARGET_FILE:fault_to_integer> fpu=0x0373 LubePressure=1e300
          MATCH "no faults\n$")
