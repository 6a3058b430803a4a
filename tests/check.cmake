# bench check against modules that a dump passes but a pilot would not:
# one fixture each (tests/fixtures/broken_gauge.cpp with FAULT_<KIND>,
# built like our gauges, with no C runtime), and the row that must say
# FAIL. A sound control, one that only leaves "inexact" raised, and our
# two gauges must be ready. A fixture of more kinds is named by them all.
function(check_fixture kind)
  string(JOIN "_" kinds ${kind} ${ARGN})
  string(TOLOWER "check_${kinds}" name)
  list(TRANSFORM ARGN PREPEND FAULT_ OUTPUT_VARIABLE more)
  fixture_module(${name} LIKE_OURS DEFINES FAULT_${kind} ${more})
endfunction()

# Why Windows refuses a module, as every command says it: a DLL it imports
# that no Windows has, a function USER32.dll lacks, a fixed base that the
# bench's own program holds (0x00400000, as the simulator's does).
set(REFUSED_MISSING_IMPORT "it imports absent_dependency.dll, which this Windows does not have \\(error 126\\): link that code in, or do without it")
set(REFUSED_MISSING_FUNCTION "it imports DrawGaugeNeedle from USER32.dll, which this Windows's USER32.dll does not export \\(error 127\\): do without it, or look it up with GetProcAddress")
set(REFUSED_FIXED_BASE "it has no relocation table, so it loads only at its preferred base 0x00400000, and that is taken in this process \\(error 487\\): link it with its relocations \\(not with a fixed base\\)")

# An exception's name and details, which Wine on an emulated processor
# gets wrong now and then, ahead of the place it names.
set(exception "[a-z][a-z ()-]+( [a-z]+ 0x[0-9A-F]+)? at")
# A value as a replay writes it. Which of a gauge's faulting values the
# inputs row meets first differs by machine (under some host FPU states a
# neighbour of the value faults too): own_values_test pins the values it
# must try, and the replay test that the one printed faults.
set(number "-?[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?")

# Each row: the fixture (and any options for its check), the result its
# row must have, and the row's name with words its line must hold (a '.'
# for the ';' a row cannot hold). A WARN row's verdict is still ready.
#
# The memory row measures before 2000 frames and after each 250 of them (as
# long as 250 frames of a fixture take under a second): a brush every 250
# frames is one in each interval, whatever frame the count starts at; one
# every 286 frames is 6 or 7 over 2000, so some interval has none; one every
# 1000 is 2, every 2000 is 1, at any start. Over 2000 frames, 500 objects
# at once is the least that fails as too much, unless some were given back
# between. An hour is 3600 / 0.055 frames.
#
# A fault at one value the gauge singles out, which no random draw lands
# on: the inputs row tries each value of its own before drawing, and the
# values it solves its compares for before those, so the replay names one
# that faults: a constant of the code (12345.678), just above one (9000.5
# and under 0.0001 more), a needle table's row that no code holds
# (6553.6), 40 PSI in the host's units (40 x 163.84), a whole number its
# code compares a longitude on 2^32 a turn with (1234567 x 65536, and
# under 65536 more). Values the gauge computes as it runs, which no
# constant of its own holds: an offset plus a span (1234.5), a whole
# number of thousandths (12345678, so 12345.678 and under 0.001 more), a
# band a millionth wide above a threshold negated and scaled (10000.125
# and under 4e-7 less); a sound gauge that meets each of them.
#
# Bytes taken at once and kept fail from 16 KiB (and 8 a frame): 20 KB of
# heap or 150 KB of committed memory in one step, at frame 1000, fails.
set(later " of the 8 measurements after the first but not at each: it may be a slow leak, or a cache filling ")
#
# The cost row times its 100 frames (calls 21 to 120 of its load) and every
# evaluation of the inputs row (calls 1 on of another load): a stop of 70
# ms at call 30 is 2 frames over the host's period, at calls 30 and 150 3,
# which FAIL. Stops of 200 ms at every 10th call are 10 in the cost row's
# frames alone; work of 15 ms at every 10th call, 10 stalls. Frame times
# that grow by 1.5 us an update would take 98 ms after an hour of the
# host's frames; by 0.3 us, 20 ms.
set(median "median frame [0-9.]+ ms over 100 frames \\(update and callbacks\\), ")
set(timed "of [0-9]+ frames timed \\(with the inputs row's [0-9]+ evaluations\\): worst ")
# What the memory row says after the frames of a gauge that keeps nothing
# else: its area clicked 512 times, 32 uninstalls and installs, 16 unloads
# and loads, each measured at 9 points.
set(kept_nothing ". 512 clicks of its mouse area, 32 uninstalls and installs and 16 unloads and loads, each measured at 9 points: nothing kept\n")
set(CHECK_ROWS
  # kind              result  row and words
  "EXTRA_EXPORT       |FAIL|file +exports extra_routine@0 besides ImportTable and Linkage\n"
  "RUNTIME_IMPORT     |FAIL|imports +imports msvcrt.dll, a C/C\\+\\+ runtime that a plain Windows 95 does not have. link the runtime in statically or do without it \\(imports: [^\n]*msvcrt.dll: _snprintf"
  "TLS                |FAIL|imports +has a TLS directory"
  "NEWER_FUNCTION     |WARN|imports +imports KERNEL32.dll!IsDebuggerPresent \\(from Windows 98 on\\), which Windows 95 lacks \\(imports: [^\n]*KERNEL32.dll: [^;\n]*IsDebuggerPresent"
  "NO_RELOCATION      |FAIL|relocation +Windows refused to load it: it has no relocation table, so it loads only at its preferred base 0x10000000, and that is taken in this process \\(error 487\\): link it with its relocations"
  "MISSING_IMPORT     |FAIL|imports +Windows refused to load it: ${REFUSED_MISSING_IMPORT} \\(imports: [^\n]*absent_dependency.dll: absent_routine"
  "MISSING_FUNCTION   |FAIL|imports +Windows refused to load it: ${REFUSED_MISSING_FUNCTION} \\(imports: [^\n]*USER32.dll: DrawGaugeNeedle"
  "FIXED_BASE         |FAIL|relocation +Windows refused to load it: ${REFUSED_FIXED_BASE}\n"
  "CYCLE              |FAIL|records +element 3 at [0-9a-f]+ is already in the tree: following_elements makes a cycle\n"
  "PHASE_DROPPED      |FAIL|routines +gauge_generate \\(round 1\\) called generate_elements\\([0-9A-F]+ 00000000\\). the host expects generate_elements with the gauge's own records and its argument 0x[0-9A-F]+\n"
  "STALE_DRAW         |FAIL|routines +gauge_draw \\(round 2\\) returned 0x[0-9A-F]+, not 0x[0-9A-F]+ from draw_elements\n"
  "FPU_CONTROL        |FAIL|fpu +the callback of element 2 \\(Needle\\) changed the FPU control word from 0x[0-9A-F]+ to 0x037F \\(likely cause: it sets the x87 control word for its own sums"
  "ROUNDING_TEXT      |WARN|fpu +under rounding toward zero \\(0x0F7F\\): the text callback of element 3 \\(String\\) gave 0 \"2\", not 0 \"3\""
  "HISTORY            |PASS|fpu +the same results and texts under 7 host FPU states over 16 frames"
  "NAN_CRASH          |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} check_nan_crash.dll\\+0x[0-9A-F]+ [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_nan_crash.dll( [^ ]+)* LubePressure=-?s?nan( fpu=0x[0-9A-F]+)?\n"
  "TO_INTEGER         |FAIL|inputs +the callback of element 2 \\(Needle\\) left an unmasked floating-point exception pending \\(status 0x[0-9A-F]+\\): the host's next x87 instruction would trap on it \\(likely cause: an x87 instruction raised an exception the host has unmasked, often a conversion to an integer of a value out of range or not a number: test the value before\\). at evaluation [0-9]+ of the load[^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_to_integer.dll( [^ ]+)* fpu=0x0[3C]72"
  "THIRD_CLICK        |FAIL|clicks +(the same fault as the inputs row: )?the mouse handler: ${exception} check_third_click.dll\\+0x[0-9A-F]+[^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_third_click.dll click=0,0 click=19,0 click=0,19\n"
  "SIXTH_CLICK        |FAIL|clicks +(the same fault as the inputs row: )?the mouse handler: ${exception} check_sixth_click.dll\\+0x[0-9A-F]+[^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_sixth_click.dll click=0,0 click=19,0 click=0,19 click=19,19 click=9,9 click=0,0\n"
  "REINSTALL          |FAIL|reload +the callback of element 2 \\(Needle\\): ${exception} check_reinstall.dll\\+0x[0-9A-F]+ \\(likely cause: [^\n]*\\) \\(uninstalled and installed again\\)\n"
  "UNINSTALL_CALLBACK |FAIL|reload +after uninstall and install the update called 0 callbacks, not 1"
  "LEAK               |FAIL|memory +GDI objects grew at each of 8 measurements, by 2000 over 2000 frames \\(1 a frame, about 65455 an hour"
  "HEAP_LEAK          |FAIL|memory +the process heap grew at each of 8 measurements, by 32000 bytes over 2000 frames \\(16 bytes a frame"
  "HEAP_STEP          |FAIL|memory +the process heap grew by 20480 bytes over 2000 frames \\(10.2 bytes a frame\\), rising at 1 of the 8 measurements after the first(. committed memory grew by [0-9]+ bytes over 2000 frames \\([0-9.]+ bytes a frame\\), rising at 1 of the 8 measurements after the first)?\n"
  "COMMIT_STEP        |FAIL|memory +committed memory grew by 155648 bytes over 2000 frames \\(77.8 bytes a frame\\), rising at 1 of the 8 measurements after the first\n"
  "AT_CONSTANT        |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_at_constant.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "BESIDE_CONSTANT    |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_beside_constant.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "AT_TABLE_VALUE     |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_at_table_value.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "AT_CONVERTED_CONSTANT|FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_at_converted_constant.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "AT_WHOLE_NUMBER    |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_at_whole_number.dll( [^ ]+)* Longitude=${number}( fpu=0x[0-9A-F]+)?\n"
  "AT_SUM             |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_at_sum.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "AT_THOUSANDTHS     |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_at_thousandths.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "IN_SCALED_BAND     |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} [^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_in_scaled_band.dll( [^ ]+)* LubePressure=${number}( fpu=0x[0-9A-F]+)?\n"
  "COMPUTED_SOUND     |PASS|inputs +[0-9]+ evaluations with random LubePressure and [0-9]+ of its own values and their neighbours, 7 compares traced, 6 values solved, with clicks between, under random host FPU states: no fault, every text in its buffer\n"
  "STATE_READ         |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} check_state_read.dll\\+0x[0-9A-F]+ [^\n]*. at evaluation [0-9]+ of the load. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_state_read.dll( fpu=0x[0-9A-F]+)? LubePressure=[^ ]+ Heading=[^ ]+\n"
  "STATE_READ_SOUND   |PASS|inputs +[0-9]+ evaluations with random LubePressure and Heading \\(first read at evaluation [0-9]+\\) and [0-9]+ of its own values"
  "FIFTH_ABOVE        |FAIL|inputs +the callback of element 2 \\(Needle\\): ${exception} check_fifth_above.dll\\+0x[0-9A-F]+ [^\n]*. at evaluation [0-9]+ of the load, which its replay reaches in 5 updates. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_fifth_above.dll( [^ ]+)* updates=[1-4]( [^ ]+)*\n"
  "HANG_ON_INPUT --timeout 1|FAIL|inputs +the callback of element 2 \\(Needle\\) did not return within 1000 ms \\(likely cause: a loop that does not end for what it was given, or a wait that is never answered: bound every loop and wait, and test for infinities and NaNs before a loop\\). reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_hang_on_input.dll( [^ ]+)* LubePressure=[^ ]+( fpu=0x[0-9A-F]+)?\n"
  "HANG_LATE --timeout 1|FAIL|memory +the same fault as the inputs row: the callback of element 2 \\(Needle\\) did not return within 1000 ms at update 100 of the row, with the host's own values \\(the updates before returned\\). reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_hang_late.dll --timeout 1 updates=99\n"
  "GENERATE_NEVER_RETURNS --timeout 1|FAIL|routines +gauge_generate did not return within 1000 ms \\(likely cause: [^\n]*\\)\n"
  "WRONG_CLEANUP      |FAIL|fpu +the callback of element 2 \\(Needle\\) removed 0 bytes of arguments, not 4 \\(likely cause: it is declared without the host's calling convention: declare it stdcall, as the frame's HOST_CALL does, so that it removes its own arguments\\)\n"
  "SLOW_LEAK          |FAIL|memory +GDI objects grew at each of 8 measurements, by 400 over 2000 frames \\(0.2 a frame, about 13091 an hour at the host's 18 frames a second\\)\n"
  "LEAK_EVERY_250     |FAIL|memory +GDI objects grew at each of 8 measurements, by 8 over 2000 frames \\(0.004 a frame, about 262 an hour at the host's 18 frames a second\\)\n"
  "LEAK_EVERY_286     |WARN|memory +2000 frames, measured at 9 points: GDI objects grew by (6 over 2000 frames, rising at 6${later}\\(0.003 a frame, about 196|7 over 2000 frames, rising at 7${later}\\(0.0035 a frame, about 229) an hour at the host's 18 frames a second, if it goes on\\). heap, committed memory, USER objects and handles did not grow${kept_nothing}"
  "LEAK_EVERY_1000    |WARN|memory +2000 frames, measured at 9 points: GDI objects grew by 2 over 2000 frames, rising at 2${later}\\(0.001 a frame, about 65 an hour at the host's 18 frames a second, if it goes on\\). heap, committed memory, USER objects and handles did not grow${kept_nothing}"
  "LEAK_EVERY_2000    |PASS|memory +2000 frames, measured at 9 points: heap, committed memory, USER objects and handles did not grow. GDI objects grew by 1 over 2000 frames, all at once between frames [0-9]+ and [0-9]+: a single step, as a one-time allocation makes, not counted as a leak${kept_nothing}"
  "BURST_500          |FAIL|memory +GDI objects grew by 500 over 2000 frames \\(0.25 a frame\\), rising at 1 of the 8 measurements after the first\n"
  "BURST_499          |PASS|memory +2000 frames, measured at 9 points: heap, committed memory, USER objects and handles did not grow. GDI objects grew by 499 over 2000 frames, all at once between frames [0-9]+ and [0-9]+: a single step"
  "BRUSHES_GIVEN_BACK |PASS|memory +2000 frames, measured at 9 points: heap, committed memory, USER objects and handles did not grow. GDI objects went up and down, by up to 500, and ended 500 above the start: given back at least once, so not counted as a leak${kept_nothing}"
  "TRANSIENT_BRUSH    |PASS|memory +2000 frames, measured at 9 points: heap, committed memory, USER objects and handles did not grow. GDI objects rose and came back down, to no more than at the start${kept_nothing}"
  "HEAP_AND_GDI       |FAIL|memory +the process heap grew at each of 8 measurements, by [0-9]+ bytes over 2000 frames \\([0-9.]+ bytes a frame, [^)]*\\)[^\n]*. GDI objects grew at each of 8 measurements, by 2000 over 2000 frames \\(1 a frame,"
  "CLICK_LEAK         |FAIL|memory +clicks of mouse area 1 \\(20 x 20 at 0, 0\\), at 9, 9 \\(its mouse handler keeps what it takes\\): GDI objects grew at each of 8 measurements, by 512 over 512 clicks \\(1 a click\\)"
  "INSTALL_COMMIT     |FAIL|memory +uninstalled and installed again, as a panel closed and opened \\(gauge_uninstall must give back what gauge_install took\\): committed memory grew at each of 8 measurements, by [0-9]+ bytes over 32 uninstalls and installs \\(65536 bytes an uninstall and install\\)"
  "BAND_LEAK          |FAIL|inputs +GDI objects grew by [0-9]+ over [0-9]+ evaluations, rising at each of 8 measurements, all while LubePressure was 9830 to 13107 \\(60.0 PSI to 80.0 PSI\\)\n"
  "BAND_ONCE          |PASS|inputs +[0-9]+ evaluations with random LubePressure and [0-9]+ of its own values"
  "OTHER_EVENTS       |PASS|clicks +30 clicks on 2 area\\(s\\), at the corners and centre"
  "ENTRY_FPU          |FAIL|fpu +the entry routine \\(DllMain\\) changed the FPU control word from 0x037F to 0x0372 as Windows loaded the module, and left it so \\(likely cause: [^\n]*\\)[^\n]*. any load shows it: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_entry_fpu.dll\n"
  "TABLE_DESCENDING   |FAIL|records +element 2 \\(Needle\\): its needle table's values do not ascend: row 3's 50 is not above row 2's 100 \\(likely cause: "
  "TABLE_EQUAL        |FAIL|records +element 2 \\(Needle\\): its needle table's values do not ascend: row 3's 100 is not above row 2's 100 \\(likely cause: "
  "TABLE_LATE         |FAIL|inputs +element 2 \\(Needle\\): its needle table's values do not ascend: row 2's -1 is not above row 1's 0 \\(likely cause: [^\n]*\\) \\(sound at load. broken at evaluation 30 of the inputs row, after what the evaluations before did: one evaluation with its values alone, on a fresh load, leaves it sound\\)\n"
  "TABLE_ABOVE        |FAIL|inputs +element 2 \\(Needle\\): its needle table's values do not ascend: row 2's -1 is not above row 1's 0 \\(likely cause: [^\n]*\\) \\(sound at load. broken at evaluation [0-9]+ of the inputs row\\)[^\n]*. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_table_above.dll LubePressure=[^ ]+ fpu=0x[0-9A-F]+\n"
  "SLOW               |FAIL|cost +[0-9]+ frames over the host's 55 ms frame period, each a freeze a pilot sees \\(3 or more FAIL\\). median frame [0-9.]+ ms over 100 frames \\(update and callbacks\\), [1-9][0-9][0-9]+\\.[0-9]% of the host's 55 ms frame period. of [0-9]+ frames timed"
  "STALL_EVERY_10     |FAIL|cost +[1-9][0-9]+ frames over the host's 55 ms frame period, each a freeze a pilot sees \\(3 or more FAIL\\). ${median}[0-9.]+% of the host's 55 ms frame period. ${timed}[0-9.]+ ms, [1-9][0-9]+ over the frame period, [1-9][0-9]+ stalls \\(over 10x the median and 5.5 ms\\)"
  "SHORT_STALL_EVERY_10|WARN|cost +[1-9][0-9]+ stalls, one in 20 frames or more: a stutter a pilot notices. ${median}"
  "OVER_TWICE         |PASS|cost +${median}[0-9.]+% of the host's 55 ms frame period. ${timed}[0-9.]+ ms, 2 over the frame period,"
  "OVER_THRICE        |FAIL|cost +3 frames over the host's 55 ms frame period, each a freeze a pilot sees \\(3 or more FAIL\\). ${median}[0-9.]+% of the host's 55 ms frame period. ${timed}[0-9.]+ ms, 3 over the frame period,"
  "GROWING            |FAIL|cost +its frame grows with every update: about [0-9.]+ ms after an hour at the host's 18 frames a second, longer than its frame period. ${median}[^\n]*the fastest quarter of each tenth of the evaluations: [0-9.]+ ms at the first, [0-9.]+ ms at the last, higher at [89] of 9 steps, "
  "GROWING_SLOWLY     |WARN|cost +its frame grows steadily with the updates: about [0-9.]+ ms after an hour at the host's 18 frames a second. ${median}[^\n]*higher at [89] of 9 steps, "
  "JITTER             |PASS|cost +${median}[^\n]*: no steady growth\n"
)
foreach(row IN LISTS CHECK_ROWS)
  table_row("${row}" kind result words)
  separate_arguments(options UNIX_COMMAND "${kind}")
  list(POP_FRONT options kind)
  check_fixture(${kind})
  string(TOLOWER "check_${kind}" name)
  if(kind STREQUAL "NO_RELOCATION")  # the linker keeps them in a DLL
    add_custom_command(TARGET ${name} POST_BUILD COMMAND ${CMAKE_OBJCOPY} -R .reloc $<TARGET_FILE:${name}>)
  elseif(kind STREQUAL "FIXED_BASE")
    target_link_options(${name} PRIVATE -Wl,--image-base,0x00400000)
    add_custom_command(TARGET ${name} POST_BUILD
                       COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fixed_base.sh ${CMAKE_OBJCOPY} $<TARGET_FILE:${name}>)
  elseif(kind MATCHES "^ENTRY_")
    target_link_options(${name} PRIVATE -Wl,--entry,_fixture_entry@12)
  elseif(kind MATCHES "^MISSING_(IMPORT|FUNCTION)$")
    string(REPLACE "MISSING_IMPORT" "absent" library "${kind}")
    string(REPLACE "MISSING_FUNCTION" "absent_function" library "${library}")
    add_dependencies(${name} ${library}_import_library)
    target_link_libraries(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/lib${library}.a)
  endif()
  if(result STREQUAL "FAIL")
    set(verdict "verdict: not ready \\([0-9]+ failed, [0-9]+ warnings(. [0-9]+ of the failures met a fault an earlier row found)?(. [0-9]+ rows? not run)?\\)\n$")
    set(exit_status 1)
  else()
    set(verdict "verdict: ready\n$")
    set(exit_status 0)
  endif()
  string(REGEX MATCH "^[a-z]+" checked_row "${words}")
  check_seconds(seconds "${checked_row}")
  bench_run(bench_${name} ${exit_status} ARGS check $<TARGET_FILE:${name}> --seconds ${seconds} ${options}
            MATCH "(^|\n)${result} ${words}[^\n]*\n" "${verdict}")
endforeach()

# Slow on three frames in four: its median frame FAILs cost, and the memory
# row, which it would keep for 90 s, is cut short.
check_fixture(MOSTLY_SLOW)
bench_run(bench_check_mostly_slow 1 ARGS check $<TARGET_FILE:check_mostly_slow> --seconds ${BRIEFLY}
          MATCH "\nPASS memory +[0-9]+ frames, [^\n]*\\(cut short: its frames take longer than the host's frame period\\)\n"
                "\nFAIL cost +[0-9]+ frames over the host's 55 ms frame period, each a freeze a pilot sees \\(3 or more FAIL\\). median frame [0-9.]+ ms over 100 frames \\(update and callbacks\\), [1-9][0-9][0-9]+\\.[0-9]% of the host's 55 ms frame period. [^\n]*\n"
                "verdict: not ready \\(1 failed, 0 warnings\\)\n$")

# A stop of 300 ms once in 300 calls: never in the cost row's 100 frames,
# three times or more in 2 s of the inputs row's evaluations.
check_fixture(RARE_STALL)
bench_run(bench_check_rare_stall 1 ARGS check $<TARGET_FILE:check_rare_stall> --seconds 2
          MATCH "\nFAIL cost +[3-9] frames over the host's 55 ms frame period, each a freeze a pilot sees \\(3 or more FAIL\\). ${median}[^\n]*with the inputs row's [0-9]+ evaluations\\): worst [0-9.]+ ms, [3-9] over the frame period"
                "verdict: not ready \\(1 failed, 0 warnings\\)\n$")

# Areas that select no left press, clicked: each handler gets the event
# its area selects (the lowest, of two), or faults.
bench_run(bench_dump_other_events 0 ARGS dump $<TARGET_FILE:check_other_events> click=9,19 click=10,0
          MATCH "^click at 9, 19: handler called\nclick at 10, 0: handler called\n" "no faults\n$")

# A fault at a value of the gauge's own, or one it computes, found by the
# inputs row: its replay, run with bench dump, meets the same fault; and
# the value each module singles out is among those the row tries. A
# computed one is found by solving the compares the gauge made: the row
# says it solved at least one value (its --json figure values_solved). So
# does the replay of a needle table the gauge writes out of order at some
# pressures.
set(own_value_modules)
foreach(kind AT_CONSTANT BESIDE_CONSTANT AT_TABLE_VALUE AT_CONVERTED_CONSTANT AT_WHOLE_NUMBER
             AT_SUM AT_THOUSANDTHS IN_SCALED_BAND TABLE_ABOVE)
  string(TOLOWER "check_${kind}" name)
  set(solved)
  if(kind MATCHES "^(AT_SUM|AT_THOUSANDTHS|IN_SCALED_BAND)$")
    set(solved -DSOLVED=1 -DJSON=${CMAKE_CURRENT_BINARY_DIR}/${name}_replay.json)
  endif()
  add_test(NAME bench_${name}_replay
           COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DMODULE=$<TARGET_FILE:${name}>
                   -DROW=inputs ${solved} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_replay.cmake)
  if(kind MATCHES "^(AT_CONSTANT|BESIDE_CONSTANT|AT_TABLE_VALUE|AT_CONVERTED_CONSTANT|AT_WHOLE_NUMBER)$")
    list(APPEND own_value_modules $<TARGET_FILE:${name}>)
  endif()
endforeach()
bench_test(own_values_test)
add_test(NAME own_values COMMAND own_values_test ${own_value_modules})

# A fault that needs what its replay carries: values of two variables, the
# second read only in a state the first puts it in; the updates before the
# value (5 in a row above 80 PSI); a gauge installed beside the one said
# (the middle gauge faults only while the right one is installed). Without
# what it carries, the replay is sound.
foreach(row "check_state_read|$<TARGET_FILE:check_state_read>||^Heading="
            "check_fifth_above|$<TARGET_FILE:check_fifth_above>||^updates="
            "three_gauges_middle_needs_right|$<TARGET_FILE:three_gauges_middle_needs_right>|middle|^--with$")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 module)
  list(GET row 2 gauge)
  list(GET row 3 without)
  add_test(NAME bench_${name}_replay
           COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DMODULE=${module} -DROW=inputs
                   -DGAUGE=${gauge} -DWITHOUT=${without} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_replay.cmake)
endforeach()

# A callback that never returns, whatever it is given: each row that calls
# it fails on that, the first with its likely cause and a replay, the rest
# as the same fault; the check goes on after each to its verdict.
check_fixture(NEVER_RETURNS)
set(same "the same fault as the fpu row: the callback of element 2 \\(Needle\\) did not return within 1000 ms")
bench_run(bench_check_never_returns 1 ARGS check $<TARGET_FILE:check_never_returns> --seconds ${BRIEFLY} --timeout 1
          MATCH "\nFAIL fpu +the callback of element 2 \\(Needle\\) did not return within 1000 ms \\(likely cause: a loop [^\n]*\\) at its first update, with the host's own values. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_never_returns.dll --timeout 1\nFAIL inputs +${same} at its first update, with the host's own values. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_never_returns.dll --timeout 1\nFAIL clicks +${same}. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_never_returns.dll --timeout 1 click=0,0\nFAIL reload +${same} at its first update, with the host's own values. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_never_returns.dll --timeout 1\nFAIL memory +${same} at its first update[^\n]*\nFAIL cost +${same} at its first update[^\n]*\nverdict: not ready \\(6 failed, 0 warnings. 5 of the failures met a fault an earlier row found\\)\n$")

# A module whose module_init never returns: the rows that read the file
# run, the records row says where it hung, the rest are not run.
check_fixture(INIT_NEVER_RETURNS)
set(not_run "not run: loading it did not return \\(the records row says why\\)\n")
bench_run(bench_check_init_never_returns 1 ARGS check $<TARGET_FILE:check_init_never_returns> --seconds ${BRIEFLY} --timeout 1
          --json ${CMAKE_CURRENT_BINARY_DIR}/check_init_never_returns.json
          MATCH "^PASS file +[^\n]*\nPASS imports +nothing\nSKIP relocation +${not_run}FAIL records +as it was loaded and installed, module_init did not return within 1000 ms \\(likely cause: a loop [^\n]*\\)\n(SKIP [a-z]+ +${not_run})+verdict: not ready \\(1 failed, 0 warnings. [0-9]+ rows not run\\)\n$")
# Its --json file: every row the bench lists, each gauge's not run but records.
set_tests_properties(bench_check_init_never_returns PROPERTIES FIXTURES_SETUP check_init_json)
add_test(NAME bench_check_init_never_returns_json
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench>
                 -DJSON=${CMAKE_CURRENT_BINARY_DIR}/check_init_never_returns.json
                 -DMODULE=$<TARGET_FILE:check_init_never_returns> "-DVERDICT=not ready" -DVERSION=${PROJECT_VERSION}
                 -DSKIPPED_BUT=records -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_check_init_never_returns_json PROPERTIES FIXTURES_REQUIRED check_init_json)

# A module whose module_deinit never returns: unloading it is tried once,
# after the first load, and the reload row says so; no instance is
# unloaded after that, so the other rows run on copies and pass, and the
# check ends with its verdict.
check_fixture(DEINIT_NEVER_RETURNS)
bench_run(bench_check_deinit_never_returns 1 ARGS check $<TARGET_FILE:check_deinit_never_returns> --seconds ${BRIEFLY} --timeout 1
          MATCH "\nPASS relocation [^\n]*\nPASS records [^\n]*\nPASS routines [^\n]*\n(PASS|WARN) fpu [^\n]*\nPASS inputs [^\n]*\nPASS clicks [^\n]*\nFAIL reload +module_deinit did not return within 1000 ms \\(likely cause: [^\n]*\\) as FreeLibrary unloaded it, after it had loaded and installed its gauges\nPASS memory [^\n]*\n(PASS|WARN) cost [^\n]*\nverdict: not ready \\(1 failed, [0-9] warnings\\)\n$")

# A module that loads once and whose entry routine refuses a second load in
# the same process: the reload row says so, with its likely cause; every
# other row runs on a first load (in a fresh worker) and passes.
check_fixture(SECOND_LOAD)
target_link_options(check_second_load PRIVATE -Wl,--entry,_fixture_entry@12)
bench_run(bench_check_second_load 1 ARGS check $<TARGET_FILE:check_second_load> --seconds ${BRIEFLY}
          MATCH "^PASS file[^\n]*\nPASS imports[^\n]*\nPASS relocation +moved from [^\n]*\nPASS records[^\n]*\nPASS routines[^\n]*\nPASS fpu[^\n]*\nPASS inputs[^\n]*\nPASS clicks[^\n]*\nFAIL reload +the module refuses a second load in one process: loaded again after FreeLibrary, the entry routine refused the load \\(it returned FALSE\\) \\(likely cause: its entry routine \\(DllMain\\) refuses a load when it finds a mark an earlier load left[^\n]*\\). the simulator loads a module again in its one process[^\n]*\nPASS memory[^\n]*\nPASS cost[^\n]*\nverdict: not ready \\(1 failed, 0 warnings\\)\n$")

# Elements that reach outside the gauge's 64 x 40 face (fixtures/overhang.rc):
# a text box, a static bitmap, a needle through its table's sweep and a
# slider where its callback moves it, each at the face's edge exactly (the
# records row passes), each a pixel past it, past a different edge (it
# warns, naming each, by how much and where), and a text box wholly outside
# beside a bitmap with one column inside (it fails). Each fixture: the
# kinds, the defines that place its elements, the records row's words.
set(NEEDLE_PAST "element 2 \\(Needle\\): its needle, turned through its table \\(-1, 9 to 26, 24\\) reaches 1 pixel past the left edge of the 64 x 40 background: the host clips it there")
set(OVERHANG_ROWS
  "OVERHANG FIT |                                                              |0|PASS records +5 elements, "
  "OVERHANG PAST|NEEDLE_X=12 OVER_TEXT_X=45 OVER_IMAGE_Y=38 OVER_SLIDER_MOVE=11|0|WARN records +${NEEDLE_PAST}. element 3 \\(String\\): its text box \\(45, 20 to 65, 40\\) reaches 1 pixel past the right edge of the 64 x 40 background: the host clips it there. element 4 \\(StaticImage\\): its bitmap 4097 \\(0, 38 to 15, 41\\) reaches 1 pixel past the bottom edge of the 64 x 40 background: the host clips it there. element 5 \\(Slider\\): its bitmap, moved as its callbacks moved it \\(64 frames\\) \\(40, -1 to 55, 2\\) reaches 1 pixel past the top edge of the 64 x 40 background: the host clips it there\n"
  "OVERHANG WHOLLY|OVER_TEXT_X=64 OVER_TEXT_Y=0 OVER_IMAGE_X=-14 OVER_IMAGE_Y=0|1|FAIL records +element 3 \\(String\\): its text box \\(64, 0 to 84, 20\\) lies wholly outside the 64 x 40 background: the host never shows it. element 4 \\(StaticImage\\): its bitmap 4097 \\(-14, 0 to 1, 3\\) reaches 14 pixels past the left edge of the 64 x 40 background: the host clips it there\n"
)
foreach(row IN LISTS OVERHANG_ROWS)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 kinds)
  list(GET row 1 defines)
  list(GET row 2 exit_status)
  list(GET row 3 words)
  separate_arguments(kinds)
  separate_arguments(defines)
  check_fixture(${kinds})
  string(JOIN "_" name ${kinds})
  string(TOLOWER "check_${name}" name)
  target_compile_definitions(${name} PRIVATE ${defines})
  target_sources(${name} PRIVATE fixtures/overhang.rc)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
  bench_run(bench_${name} ${exit_status} ARGS check $<TARGET_FILE:${name}> --seconds ${BRIEFLY} MATCH "\n${words}")
endforeach()
set_source_files_properties(fixtures/overhang.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/three_gauges/middle.bmp;${CMAKE_CURRENT_SOURCE_DIR}/fixtures/three_gauges/needle.bmp")

# A pointer of an element record that lies outside the module is named by
# its element and field, by every command as it loads the module (dump
# here) and by check's records row.
foreach(row "HEADER_OUTSIDE|gauge header" "FAILURES_OUTSIDE|failure list" "POINTS_OUTSIDE|needle table"
            "OVER_OUTSIDE|following_elements")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 kind)
  list(GET row 1 field)
  check_fixture(${kind})
  string(TOLOWER "check_${kind}" name)
  set(said "element 2 \\(Needle\\): its ${field} pointer 0*1000 lies outside the module\n")
  bench_run(bench_dump_${name} 1 ARGS dump $<TARGET_FILE:${name}> MATCH "fault: ${said}" "FAULTS FOUND\n$")
  bench_run(bench_${name} 1 ARGS check $<TARGET_FILE:${name}> --seconds ${BRIEFLY} MATCH "\nFAIL records +${said}")
endforeach()

# One fault, met by every row that calls the callback: the first says its
# likely cause, each later one that it met the same fault (the same place
# under another FPU state is the same fault; a fault the host's own values
# show needs no random input to replay), and the verdict counts them.
set(same "the same fault as the fpu row: the callback of element 2 \\(Needle\\) removed 0 bytes of arguments, not 4")
bench_run(bench_check_wrong_cleanup_rows 1 ARGS check $<TARGET_FILE:check_wrong_cleanup> --seconds ${BRIEFLY}
          MATCH "\nFAIL fpu +the callback of element 2 \\(Needle\\) removed 0 bytes of arguments, not 4 \\(likely cause: [^\n]*\\)\nFAIL inputs +${same}. at evaluation 1 of the load. reproduced in a fresh worker. any input shows it: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_wrong_cleanup.dll\nFAIL clicks +${same}. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_wrong_cleanup.dll click=0,0\nFAIL reload +${same} \\(uninstalled and installed again\\)\nFAIL memory +${same}\nFAIL cost +${same}\nverdict: not ready \\(6 failed, 0 warnings. 5 of the failures met a fault an earlier row found\\)\n$")
bench_run(bench_check_fpu_control_rows 1 ARGS check $<TARGET_FILE:check_fpu_control> --seconds ${BRIEFLY}
          MATCH "\nFAIL fpu +the callback of element 2 \\(Needle\\) changed the FPU control word from 0x[0-9A-F]+ to 0x037F \\(likely cause: [^\n]*\\)\nFAIL inputs +the same fault as the fpu row: the callback of element 2 \\(Needle\\) changed the FPU control word from 0x[0-9A-F]+ to 0x037F. at evaluation [0-9]+ of the load[^\n]*. reproduced in a fresh worker. replay: [^\n]*\n(PASS [^\n]*\n)+verdict: not ready \\(2 failed, 0 warnings. 1 of the failures met a fault an earlier row found\\)\n$")
# Two faults: the mouse handler's is a finding of its own, not the
# callback's control word met again (the fpu row clicks too, twice on each
# fresh load, so never the third time). The memory row, clicking its area
# over and over, meets the handler's again, and replays its clicks.
check_fixture(FPU_CONTROL THIRD_CLICK)
bench_run(bench_check_two_faults 1 ARGS check $<TARGET_FILE:check_fpu_control_third_click> --seconds ${BRIEFLY}
          MATCH "\nFAIL fpu +the callback of element 2 \\(Needle\\) changed the FPU control word from 0x[0-9A-F]+ to 0x037F \\(likely cause: [^\n]*\nFAIL inputs +the same fault as the fpu row: [^\n]*\nFAIL clicks +the mouse handler: [^\n]* at check_fpu_control_third_click.dll\\+0x[0-9A-F]+ \\(likely cause: [^\n]*\n"
                "\nFAIL memory +the same fault as the clicks row: the mouse handler: [^\n]*. reproduced in a fresh worker. replay: scripts/wine-run.sh dist/bench.exe dump [^ ]*check_fpu_control_third_click.dll click=9,9 click=9,9 click=9,9\n"
                "verdict: not ready \\(4 failed, 0 warnings. 2 of the failures met a fault an earlier row found\\)\n$")

# Every command says why Windows refused a module in the same words (dump
# here); check runs the rows that read the file alone, and not the others.
foreach(kind MISSING_IMPORT MISSING_FUNCTION FIXED_BASE)
  string(TOLOWER "check_${kind}" name)
  bench_run(bench_dump_refused_${name} 2 ARGS dump $<TARGET_FILE:${name}>
            MATCH "^error: [^\n]*${name}.dll: Windows refused to load it: ${REFUSED_${kind}}\n$")
endforeach()
set(not_run "not run: Windows refused to load it \\(the relocation row says why\\)\n")
# (Every row of each gauge not run, and the count said: bench_check_json_refused_file.)
bench_run(bench_check_refused_rows 1 ARGS check $<TARGET_FILE:check_fixed_base> --seconds ${BRIEFLY}
          MATCH "^PASS file +[^\n]*, bitmaps not read \\(it does not load\\)\nPASS imports +nothing\nFAIL relocation +Windows refused to load it: ${REFUSED_FIXED_BASE}\n(SKIP [a-z]+ +${not_run})+verdict: not ready \\(1 failed, 0 warnings. [0-9]+ rows not run\\)\n$")

# TWO_VARIABLES: a signalling NaN in one variable is remembered while the
# next is drawn, so the fuzz never unmasks "invalid" for it. FLOOR: the
# whole units below the value, by frndint rounding down, are sound under
# every state a host hands a gauge (dump refuses the one it does not).
foreach(kind SOUND INEXACT TWO_VARIABLES FLOOR)
  check_fixture(${kind})
  string(TOLOWER "check_${kind}" name)
  bench_run(bench_${name} 0 ARGS check $<TARGET_FILE:${name}> --seconds ${BRIEFLY}
            MATCH "^PASS file[^\n]*\nPASS imports[^\n]*\nPASS relocation[^\n]*\nPASS records[^\n]*\nPASS routines[^\n]*\n(PASS|WARN) fpu[^\n]*\nPASS inputs[^\n]*\nPASS clicks[^\n]*\nPASS reload[^\n]*\nPASS memory[^\n]*\nPASS cost[^\n]*\nverdict: ready\n$")
endforeach()
# The control raises nothing and gives the same under every FPU state.
set_tests_properties(bench_check_sound PROPERTIES FAIL_REGULAR_EXPRESSION "WARN")

# Our gauges are ready; the rows a program reads are in the JSON file. The
# inputs row names the variables whose value changes a result: the homing
# gauge's records name Auxiliary, which it never reads; only it has a
# mouse area to click between.
bench_run(bench_check_vaneo2 0 ARGS check ${HOMING} --seconds 5 --json ${CMAKE_CURRENT_BINARY_DIR}/check_vaneo2.json
          MATCH "\nPASS inputs +[0-9]+ evaluations with random Latitude, Longitude and Heading and [0-9]+ of its own values and their neighbours, [0-9]+ compares traced, [0-9]+ values solved, with clicks between, under random host FPU states: no fault, every text in its buffer \\(its records also name Auxiliary, whose value changed nothing\\)\n"
                "verdict: ready\n$" NOMATCH "(FAIL|WARN) ")
set_tests_properties(bench_check_vaneo2 PROPERTIES FIXTURES_SETUP check_json)
add_test(NAME bench_check_json
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DJSON=${CMAKE_CURRENT_BINARY_DIR}/check_vaneo2.json -DMODULE=${HOMING}
                 -DVERDICT=ready -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_check_json PROPERTIES FIXTURES_REQUIRED check_json)
# A module that fails one row and warns on none, given by a Windows path
# with backslashes: the JSON holds that path and says "not ready".
string(REPLACE "/" "\\" windows_path "Z:${CMAKE_CURRENT_BINARY_DIR}/check_extra_export.dll")
bench_run(bench_check_json_failing 1 ARGS check ${windows_path} --seconds ${BRIEFLY}
          --json ${CMAKE_CURRENT_BINARY_DIR}/check_failing.json MATCH "verdict: not ready \\(1 failed, 0 warnings\\)\n$")
set_tests_properties(bench_check_json_failing PROPERTIES FIXTURES_SETUP check_json_failing)
add_test(NAME bench_check_json_failing_rows
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DJSON=${CMAKE_CURRENT_BINARY_DIR}/check_failing.json -DMODULE=${windows_path}
                 "-DVERDICT=not ready" -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_check_json_failing_rows PROPERTIES FIXTURES_REQUIRED check_json_failing)
# The file at every end of a check, each written over an older one that
# said "ready" (fixtures/stale_check.json): the case, the module and what
# follows it on the command line, the exit status, the rows the file holds,
# what its error says (empty: none, the check ended with its verdict), and
# the row that holds a replay (the rows: all a module of one gauge has,
# those of its file alone, or none), and for a module that does not load,
# the row that says why (each gauge's others are not run). A file that is not a module, a gauge the
# module does not have, a module whose entry routine faults as it loads,
# one Windows refuses, one that ends the process through a routine it
# looked up itself (so the bench's worker ends before the verdict), a FAIL
# with its replay, a call that did not return (the worker that goes on
# after it writes the whole file), a fault a later row meets again, a wrong
# command line (the check never starts). Every verdict is "not ready".
set(JSON_ENDS
  # case       module                                              after   exit rows  error  replay  not loaded  options
  "not_a_module|${CMAKE_CURRENT_SOURCE_DIR}/fixtures/not_a_module.txt|       |2|0   |is not a Windows executable|"
  "no_gauge    |${THREE}                                           |!centre|2|0   |has no gauge named \"centre\"|"
  "entry_crash |$<TARGET_FILE:fault_entry_crash>                   |       |1|all ||"
  "refused     |$<TARGET_FILE:check_fixed_base>                    |       |1|all |||relocation"
  "ended       |$<TARGET_FILE:fault_exit_by_lookup>                |       |1|file |^the check ended before its verdict: the module ended the process during the callback of element 2 \\(Needle\\)|"
  "replay      |$<TARGET_FILE:check_to_integer>                    |       |1|all ||inputs"
  "hang        |$<TARGET_FILE:check_hang_on_input>                 |       |1|all ||inputs||--timeout 1"
  "same_fault  |$<TARGET_FILE:check_fpu_control>                   |       |1|all ||inputs"
  "wrong_line  |${OIL}                                             |       |2|0   |^--scale takes a whole number from 1 to 32, not \"0\"$|||--scale 0"
)
foreach(row IN LISTS JSON_ENDS)
  table_row("${row}" case module after exit_status rows error replay not_loaded options)
  separate_arguments(options UNIX_COMMAND "${options}")
  set(json ${CMAKE_CURRENT_BINARY_DIR}/check_ends_${case}.json)
  add_test(NAME bench_check_json_${case}_stale
           COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/stale_check.json ${json})
  set_tests_properties(bench_check_json_${case}_stale PROPERTIES FIXTURES_SETUP check_json_${case}_stale)
  check_seconds(seconds "${replay}")
  bench_run(bench_check_json_${case} ${exit_status} ARGS check ${module}${after} --seconds ${seconds} --json ${json} ${options})
  set_tests_properties(bench_check_json_${case} PROPERTIES FIXTURES_REQUIRED check_json_${case}_stale
                                                          FIXTURES_SETUP check_json_${case})
  set(more)
  if(error)
    list(APPEND more "-DERROR=${error}")
  endif()
  if(replay)
    list(APPEND more -DREPLAY=${replay})
  endif()
  if(not_loaded)
    list(APPEND more -DSKIPPED_BUT=${not_loaded})
  endif()
  add_test(NAME bench_check_json_${case}_file
           COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DJSON=${json} -DMODULE=${module} "-DVERDICT=not ready" -DVERSION=${PROJECT_VERSION}
                   -DROWS=${rows} ${more} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
  set_tests_properties(bench_check_json_${case}_file PROPERTIES FIXTURES_REQUIRED check_json_${case})
endforeach()
bench_run(bench_check_oil 0 ARGS check ${OIL} --seconds 5
          MATCH "\nPASS inputs +[0-9]+ evaluations with random LubePressure and [0-9]+ of its own values and their neighbours, [0-9]+ compares traced, [0-9]+ values solved, under random host FPU states: no fault, every text in its buffer\n"
                "verdict: ready\n$" NOMATCH "(FAIL|WARN) ")
bench_run(bench_check_not_a_module 2 ARGS check ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/not_a_module.txt
          MATCH "^error: [^\n]*not a Windows executable")
# A check that faults leaves no copy of the module behind.
add_test(NAME bench_check_copies
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_copies.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:bench>
                 $<TARGET_FILE:fault_null_write> ${BRIEFLY})
