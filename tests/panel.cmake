# bench panel ... draw on panels a pilot gets wrong: the fixture panel with
# one thing broken each (tests/fixtures/panel/CASE.cfg), the gauges from
# the panel gauges folder. Every row: the case, the exit status, how many
# gauge lines are drawn, and words the report must hold, with the line
# they name. The rest of the window is drawn all the same.
set(PANEL_ROWS
  # case          exit  drawn   words
  "missing_module |1|4 of 5|error: [^\n]*missing_module.cfg:6: gauge02: no module no_such_module in [^\n]*panel_gauges \\(tried no_such_module, no_such_module.gau and no_such_module.dll\\)\n"
  "missing_gauge  |1|4 of 5|error: [^\n]*missing_gauge.cfg:7: gauge03: three_gauges.dll has no gauge \"centre\" \\(its gauges: left, middle, right\\)\n"
  "missing_bitmap |1|5 of 5|error: [^\n]*missing_bitmap.cfg:2: the window's bitmap \\(file=no_such.bmp\\): cannot open [^\n]*no_such.bmp\n"
  "duplicate      |1|4 of 5|error: [^\n]*duplicate.cfg:8: gauge04 names three_gauges!LEFT again, as gauge02 on line 6 does: [^\n]*drawn at line 6 only\n"
  "bad_line       |1|4 of 5|error: [^\n]*bad_line.cfg:5: gauge01: y is not a whole number: \"eight\"\n"
  "two_windows    |0|5 of 5|^drawn: "
  "named_twice    |1|4 of 5|error: [^\n]*named_twice.cfg:9: gauge04 names .\\\\THREE_GAUGES.dll!left again, as gauge02 on line 7 does: [^\n]*drawn at line 7 only\n"
  "faulting       |1|5 of 5|fault: fault_null_write!broken \\(gauge01, line 6\\): the callback of element 2 \\(Needle\\): [^\n]* at fault_null_write.dll\\+0x[0-9A-F]+\n"
  "table_write    |1|5 of 5|fault: fault_table_write!broken \\(gauge01, line 7\\): the callback of element 2 \\(Needle\\) wrote into the host's service table: the entry at 0x6C \\(update_elements\\) now holds fault_table_write.dll\\+0x[0-9A-F]+, not [0-9A-Fa-f]+\ndrawn: "
)
foreach(row IN LISTS PANEL_ROWS)
  table_row("${row}" case exit_status drawn words)
  if(case MATCHES "^(faulting|table_write)$")
    set(verdict "FAULTS FOUND")
  elseif(exit_status EQUAL 0)
    set(verdict "no faults")
  else()
    set(verdict "no faults")
  endif()
  bench_run(bench_panel_${case} ${exit_status}
            ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/${case}.cfg --gauges ${PANEL_GAUGES}
                 draw ${CMAKE_CURRENT_BINARY_DIR}/panel_${case}.bmp
            MATCH "${words}" "drawn: ${drawn} gauge lines\n${verdict}\n$")
endforeach()

# Panels as their designers meet them. A call that does not return, at a
# start value, in a wait never answered, in module_init or module_deinit:
# the worker is ended, and the window is built again without it, named with
# its line, outlined as faulted, the others drawn or checked to the verdict.
# One file named in three ways is one module; another file of the same name
# is another. Nothing loadable: the window's rows are not run (SKIP), said so, and
# are no failures of their own. A panel.cfg read as written: a gauge number
# twice, a window's section twice, --window by its section's number, gauges
# one pixel past each edge (and above, reaching the top edge exactly) are
# said, gauges exactly on the edges are not, a coordinate near 2^31 is
# refused. A window with no bitmap and a width alone is as tall as its
# gauges reach, exactly. A click where two gauges overlap goes to the one
# drawn last, on top; a pixel before the overlap, to the one under it.
# Every row: the case (tests/fixtures/panel/CASE.cfg), the command
# after it (@G@ the gauges folder, @OUT@ a picture), the exit status, words
# the output must hold ('@@' between patterns, '.' for a ';'), and words it
# must not.
set(PANEL_HANGS ${CMAKE_CURRENT_BINARY_DIR}/panel_gauges_hangs)
gauges_folder(panel_gauges_hangs ${PANEL_HANGS} vaneo2 Sumpmeter1 three_gauges_sound check_hang_on_input
              fault_waits_forever check_init_never_returns check_deinit_never_returns)
gauges_folder(panel_gauges_hangs_sub ${PANEL_HANGS}/sub vaneo2)
set(hang "did not return within 1000 ms")
set(PANEL_CASES
  # case        |command                                   |exit|words                                          |absent
  "hang_at_start |--gauges @G@ --timeout 1 draw @OUT@ LubePressure=1e300|1|^fault: check_hang_on_input!broken \\(gauge02, line 7\\): the callback of element 2 \\(Needle\\) ${hang}\ndrawn: 3 of 3 gauge lines\nFAULTS FOUND\n$|"
  "hang_at_start |--gauges @G@ --timeout 1 draw @OUT@ LubePressure=100|1|^fault: check_hang_on_input!broken \\(gauge02, line 7\\): nothing to draw[^\n]*\ndrawn: 3 of 3 gauge lines\nFAULTS FOUND\n$|did not return"
  "waits_forever |--gauges @G@ --timeout 1 draw @OUT@|1|^fault: fault_waits_forever!broken \\(gauge02, line 7\\): the callback of element 2 \\(Needle\\) did not return within 12 s of waiting [^\n]*\ndrawn: 3 of 3 gauge lines\nFAULTS FOUND\n$|"
  "init_hangs    |--gauges @G@ --timeout 1 draw @OUT@|1|^fault: check_init_never_returns!broken \\(gauge02, line 7\\): module_init ${hang}\ndrawn: 3 of 3 gauge lines\nFAULTS FOUND\n$|"
  "init_hangs    |--gauges @G@ --timeout 1 check --seconds ${BRIEFLY}|1|^FAIL panel      [^\n]*init_hangs.cfg:7: gauge02 \\(check_init_never_returns!broken\\): module_init ${hang} \\(likely cause: [^\n]*\\). it is left out of the window\n@@\nmodule [^\n]*check_init_never_returns.dll, gauge broken:\n[^\n]*\n[^\n]*\nSKIP relocation +not run: loading it did not return@@\nmodule [^\n]*Sumpmeter1.dll, gauge Vexo.Sumpmeter1:\n@@\nthe window together:\nPASS inputs +[0-9]+ evaluations of 2 gauges@@verdict: not ready|fault: "
  "deinit_hangs  |--gauges @G@ --timeout 1 draw @OUT@|1|^fault: check_deinit_never_returns!broken \\(gauge00, line 4\\): module_deinit ${hang}\n[^\n]*\ndrawn: 1 of 1 gauge lines\nFAULTS FOUND\n$|"
  "deinit_hangs  |--gauges @G@ --timeout 1 check --seconds ${BRIEFLY}|1|^PASS panel [^\n]*\nmodule [^\n]*check_deinit_never_returns.dll, gauge broken:\n@@\nFAIL reload +module_deinit ${hang} \\(likely cause: [^\n]*\\) as FreeLibrary unloaded it[^\n]*\n@@\nthe window together:\n[A-Z]+ inputs [^\n]*\n[A-Z]+ clicks [^\n]*\n[A-Z]+ memory [^\n]*\n[A-Z]+ cost [^\n]*\nverdict: not ready|fault: |FAULTS FOUND"
  "two_separators|--gauges @G@ draw @OUT@|1|^error: [^\n]*two_separators.cfg:8: gauge02 names sub/vaneo2.gau!vaneo2 again, as gauge01 on line 7 does: [^\n]*\nerror: [^\n]*two_separators.cfg:9: gauge03 names [^\n]* again, as gauge01 on line 7 does: [^\n]*\ndrawn: 2 of 4 gauge lines\nno faults\n$|"
  "panel         |check --seconds ${BRIEFLY}|1|^FAIL panel      [^\n]*panel.cfg:8: gauge00: no module vaneo2 in [^\n]*\n +[^\n]*panel.cfg:9: gauge01: no module Sumpmeter1 [^\n]*\n@@\nthe window together:\n(SKIP [a-z]+ +not run: no gauge of the window is drawn \\(the panel row says why\\)\n)+verdict: not ready \\(1 failed, 0 warnings. [0-9]+ rows not run\\)\n$|grew|gauges:|0 evaluations"
  "number_twice  |--gauges @G@ draw @OUT@|1|^error: [^\n]*number_twice.cfg:6: gauge1 is gauge01 again. the first is on line 4 \\(each gauge line needs its own number\\)\ndrawn: 2 of 3 gauge lines\nno faults\n$|"
  "window_twice  |--gauges @G@ draw @OUT@|1|^error: [^\n]*window_twice.cfg:7: \\[Window00\\] again. the first is on line 2, and the host reads that one only: [^\n]*\ndrawn: 2 of 2 gauge lines\nno faults\n$|"
  "two_windows   |--gauges @G@ --window 2 draw @OUT@|2|^error: [^\n]*two_windows.cfg has no \\[Window02\\] \\(its windows: \\[Window00\\], \\[Window01\\], \\[Window10\\]\\)\n$|"
  "two_windows   |--gauges @G@ --window 10 draw @OUT@|0|^drawn: 1 of 1 gauge lines\nno faults\n$|"
  "two_windows   |--gauges @G@ --window 00 draw @OUT@|0|^drawn: 5 of 5 gauge lines\nno faults\n$|"
  "no_named_gauge|--gauges @G@ check --seconds ${BRIEFLY}|1|^FAIL panel +[^\n]*no_named_gauge.cfg:5: gauge00: vaneo2.gau has no gauge \"nosuch\" \\(its gauges: vaneo2\\)\nthe window together:\n|\nmodule "
  "one_gauge_twice|--gauges @G@ check --seconds ${BRIEFLY}|1|^FAIL panel +[^\n]*one_gauge_twice.cfg:5: gauge01 names vaneo2!vaneo2 again[^\n]*\nmodule [^\n]*vaneo2.gau, gauge vaneo2:\n[A-Z]+ file +[^\n]*\n[A-Z]+ imports [^\n]*\n[A-Z]+ relocation [^\n]*\n[A-Z]+ records +[0-9]+ elements|gauges vaneo2"
  "last_line     |draw @OUT@|1|^error: [^\n]*last_line.cfg:5: gauge00: no module nosuch in [^\n]*\ndrawn: 0 of 1 gauge lines\nno faults\n$|"
  "off_window    |--gauges @G@ draw @OUT@|1|^error: [^\n]*off_window.cfg:7: gauge00's rectangle \\(-1, 50 to 19, 70 in pixels\\) reaches 1 pixel past the left edge of the 200 x 200 window: the host cuts it there\nerror: [^\n]*:8: gauge01's rectangle \\(50, -1 to 70, 19 in pixels\\) reaches 1 pixel past the top edge of[^\n]*\nerror: [^\n]*:9: gauge02's rectangle \\(181, 50 to 201, 70 in pixels\\) reaches 1 pixel past the right edge of[^\n]*\nerror: [^\n]*:10: gauge03's rectangle \\(50, 181 to 70, 201 in pixels\\) reaches 1 pixel past the bottom edge of[^\n]*\nerror: [^\n]*:11: gauge04's rectangle \\(100, -20 to 120, 0 in pixels\\) lies wholly outside the 200 x 200 window: it is never seen\ndrawn: 5 of 5 gauge lines\nno faults\n$|"
  "off_window    |--gauges @G@ --window 1 draw @OUT@|1|^error: [^\n]*off_window.cfg:19: gauge04's rectangle \\(200, 100 to 220, 120 in pixels\\) lies wholly outside the 200 x 200 window: it is never seen\ndrawn: 5 of 5 gauge lines\nno faults\n$|"
  "far_right     |--gauges @G@ draw @OUT@|1|^error: [^\n]*far_right.cfg:5: gauge00: x is 2147483600. the bench takes -100000 to 100000\ndrawn: 0 of 1 gauge lines\nno faults\n$|"
  "width_alone   |--gauges @G@ draw @OUT@|1|^error: [^\n]*width_alone.cfg:9: gauge01's rectangle \\(590, 0 to 610, 20 in pixels\\) reaches 10 pixels past the right edge of the 600 x 300 window: the host cuts it there\ndrawn: 2 of 2 gauge lines\nno faults\n$|"
  "overlap_click |--gauges @G@ draw @OUT@ click=39,39 click=40,40 click=70,70|0|^click at 39, 39: vaneo2!vaneo2 \\(gauge00, line 7\\) at 31, 31: handler called\nclick at 40, 40: three_gauges!right \\(gauge01, line 8\\) at 0, 0: handler called\nclick at 70, 70: three_gauges!right \\(gauge01, line 8\\) at 30, 30: handler called\ndrawn: 2 of 2 gauge lines\nno faults\n$|"
)
set(i 0)
foreach(row IN LISTS PANEL_CASES)
  table_row("${row}" case command exit_status words absent)
  string(REPLACE "@G@" "${PANEL_HANGS}" command "${command}")
  string(REPLACE "@OUT@" "${CMAKE_CURRENT_BINARY_DIR}/panel_case_${i}.bmp" command "${command}")
  separate_arguments(command)
  string(REPLACE "@@" ";" words "${words}")
  bench_run(bench_panel_case_${case}_${i} ${exit_status} ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/${case}.cfg
            ${command} MATCH ${words} NOMATCH "${absent}")
  math(EXPR i "${i} + 1")
endforeach()

# bench panel ... check: the panel row first, each module's own rows, then
# the window together. Ready for the fixture panel; not ready when a gauge
# of one module is faulty (named) or the gauges are placed wrong (each
# named with its line; gauges that only touch do not overlap, and a gauge
# that reaches the window's edge exactly is inside).
set(PANEL_CFG ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/panel.cfg)
# A second of inputs here, not a fifth: after a fifth, the window's memory
# row, which must pass, once warned of committed memory rising 64 KiB at 2
# of its 8 measurements.
bench_run(bench_panel_check 0 ARGS panel ${PANEL_CFG} --gauges ${PANEL_GAUGES} check --seconds 1
          --json ${CMAKE_CURRENT_BINARY_DIR}/panel_check.json
          MATCH "^PASS panel      5 gauge lines from 3 modules, every one found, inside the 320 x 128 window, none overlapping\n"
                "\nmodule [^\n]*vaneo2.gau, gauge vaneo2:\nPASS file" "\nmodule [^\n]*three_gauges.dll, gauges left, middle and right:\n"
                "\nPASS together   module_init once for all 3 gauges"
                "\nthe window together:\nPASS inputs     [0-9]+ evaluations of 5 gauges in turn, each for 0.2 s of --seconds 1, [^\n]*\nPASS clicks     5 clicks[^\n]*\nPASS memory     the whole window, 5 gauges \\(81920 bytes or more taken and kept FAIL: [^\n]*\\): 400 frames, measured at 9 points[^\n]*\n(PASS|WARN) cost       ([^\n]*. )?median frame of the whole window [0-9.]+ ms over 20 frames of 5 gauges [^\n]* frame period \\(WARN over 27.5 ms: a tenth of it a gauge, at most half\\). of [0-9]+ frames timed \\(with the inputs row's [0-9]+ evaluations\\): worst "
                "verdict: ready\n$")
# Its --json file, as check's is read: the panel row, the rows of each of
# vaneo2 and Sumpmeter1 and of the module of three gauges, the window's.
set_tests_properties(bench_panel_check PROPERTIES FIXTURES_SETUP panel_check_json)
add_test(NAME bench_panel_check_json
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DJSON=${CMAKE_CURRENT_BINARY_DIR}/panel_check.json -DPANEL=${PANEL_CFG}
                 -DVERDICT=ready -DVERSION=${PROJECT_VERSION} "-DGAUGES=1;1;3" -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_panel_check_json PROPERTIES FIXTURES_REQUIRED panel_check_json)
bench_run(bench_panel_check_faulty 1 ARGS panel ${PANEL_CFG} --gauges ${PANEL_GAUGES_FAULTY} check --seconds ${BRIEFLY}
          MATCH "^PASS panel " "\nFAIL routines   middle: gauge_generate \\(round 1\\) called generate_elements\\([0-9A-F]+ 00000000\\)" "\nPASS routines   right: "
                "verdict: not ready \\(1 failed, [0-9]+ warnings\\)\n$")
# The same module, the window naming its left and right gauges only: the
# faulty middle gauge is not checked, and the window is ready.
bench_run(bench_panel_check_unused_gauge 0 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/unused_gauge.cfg
          --gauges ${PANEL_GAUGES_FAULTY} check --seconds ${BRIEFLY}
          MATCH "\nmodule [^\n]*three_gauges.dll, gauges left and right:\n" "\nPASS routines   right: "
                "\nPASS together   module_init once for all 2 gauges" "verdict: ready\n$"
          NOMATCH "middle")
bench_run(bench_panel_check_placed_wrong 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/overlap.cfg
          --gauges ${PANEL_GAUGES} check --seconds ${BRIEFLY}
          MATCH "^FAIL panel      [^\n]*overlap.cfg:8: gauge02 overlaps gauge01 of line 7\n                [^\n]*overlap.cfg:9: gauge03's rectangle \\(225, 8 to 321, 68 in pixels\\) reaches 1 pixel past the right edge of the 320 x 128 window: the host cuts it there\n"
          NOMATCH "overlaps gauge00|gauge04|verdict: ready")

# The window's rows name the gauge at fault, with its module: a fault of
# the second gauge, met in the frame after a click on the first, is not
# the first's; met again by a later row, it is said as the same fault, and
# the --json file holds each row's fault and the row that met it first.
set(PANEL_GAUGES_CLEANUP ${CMAKE_CURRENT_BINARY_DIR}/panel_gauges_cleanup)
gauges_folder(panel_gauges_cleanup ${PANEL_GAUGES_CLEANUP} vaneo2 check_wrong_cleanup)
set(cleanup_fault "check_wrong_cleanup!broken \\(gauge01, line 7\\): the callback of element 2 \\(Needle\\) removed 0 bytes of arguments, not 4")
bench_run(bench_panel_check_gauge_at_fault 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/wrong_cleanup.cfg
          --gauges ${PANEL_GAUGES_CLEANUP} check --seconds ${BRIEFLY} --json ${CMAKE_CURRENT_BINARY_DIR}/panel_check_cleanup.json
          MATCH "\nthe window together:\nFAIL inputs     ${cleanup_fault} \\(likely cause: [^\n]*\\). updated while vaneo2!vaneo2 \\(gauge00, line 6\\) was fuzzed, after:[^\n]*\n"
                "\nFAIL clicks     the same fault as the inputs row: ${cleanup_fault} \\(a click at [0-9]+, [0-9]+, the centre of vaneo2!vaneo2 \\(gauge00, line 6\\), then a frame\\)\n"
                "\nFAIL memory     the same fault as the inputs row: ${cleanup_fault}\nFAIL cost       the same fault as the inputs row: ${cleanup_fault}\nverdict: "
          NOMATCH "vaneo2!vaneo2 \\(gauge00, line 6\\): the callback")
set_tests_properties(bench_panel_check_gauge_at_fault PROPERTIES FIXTURES_SETUP panel_check_cleanup_json)
# The panel row, the rows of each module, the window's.
add_test(NAME bench_panel_check_gauge_at_fault_json
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DJSON=${CMAKE_CURRENT_BINARY_DIR}/panel_check_cleanup.json
                 -DPANEL=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/wrong_cleanup.cfg "-DVERDICT=not ready"
                 -DVERSION=${PROJECT_VERSION} "-DGAUGES=1;1" "-DWINDOW_FAULT=^check_wrong_cleanup!broken \\(gauge01, line 7\\): the callback"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_panel_check_gauge_at_fault_json PROPERTIES FIXTURES_REQUIRED panel_check_cleanup_json)

# A module whose entry routine leaves the x87 control word unmasked as it
# loads (on a face, so that a click through the window reaches it): its
# own fpu row says so (and its memory row, loading it again and again,
# meets it again), and the window, loaded with it, runs to the verdict on
# the bench's own control word.
fixture_module(entry_fpu LIKE_OURS RESOURCE wide_face.rc DEFINES FAULT_ENTRY_FPU FAULT_WIDE_FACE)
target_link_options(entry_fpu PRIVATE -Wl,--entry,_fixture_entry@12)
set(PANEL_GAUGES_ENTRY_FPU ${CMAKE_CURRENT_BINARY_DIR}/panel_gauges_entry_fpu)
gauges_folder(panel_gauges_entry_fpu ${PANEL_GAUGES_ENTRY_FPU} vaneo2 entry_fpu)
bench_run(bench_panel_check_entry_fpu 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/entry_fpu.cfg
          --gauges ${PANEL_GAUGES_ENTRY_FPU} check --seconds ${BRIEFLY}
          MATCH "\nmodule [^\n]*entry_fpu.dll, gauge broken:\n[^\n]*\n[^\n]*\n[^\n]*\nPASS records [^\n]*\nPASS routines [^\n]*\nFAIL fpu +the entry routine \\(DllMain\\) changed the FPU control word from 0x037F to 0x0372 "
                "\nthe window together:\nPASS inputs +[0-9]+ evaluations of 2 gauges in turn, each for [0-9.]+ s of --seconds ${BRIEFLY}, [^\n]*\nPASS clicks [^\n]*\nPASS memory +the whole window, 2 gauges \\(32768 bytes or more taken and kept FAIL: [^\n]*\n(PASS|WARN) cost +[^\n]* frame period \\(WARN over 11.0 ms: [^\n]*\nverdict: not ready \\(2 failed, [0-9]+ warnings. 1 of the failures met a fault an earlier row found\\)\n$"
          NOMATCH "fault: ")

# Placed by the rules of bench/panel/panel.h, seen through clicks at the
# pixels on both sides of edges: an edge on a half pixel goes to the pixel
# after it; a width alone keeps the gauge's aspect (placed.cfg says where).
bench_run(bench_panel_placed 0 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/placed.cfg
          --gauges ${PANEL_GAUGES} draw ${CMAKE_CURRENT_BINARY_DIR}/panel_placed.bmp
          click=8,8 click=9,9 click=71,71 click=72,72 click=115,51 click=115,52
          MATCH "^click at 8, 8: no gauge\nclick at 9, 9: vaneo2!vaneo2 \\(gauge00, line 10\\) at 0, 0: handler called\nclick at 71, 71: vaneo2!vaneo2 \\(gauge00, line 10\\) at 62, 62: handler called\nclick at 72, 72: no gauge\nclick at 115, 51: three_gauges!right \\(gauge01, line 11\\) at 20, 55: handler called\nclick at 115, 52: no gauge\n"
                "drawn: 2 of 2 gauge lines\nno faults\n$")
# One module named in three ways is loaded once: its module_init, which
# faults when called again before module_deinit, is called once.
bench_run(bench_panel_named_in_cases 0 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/named_in_cases.cfg
          --gauges $<TARGET_FILE_DIR:three_gauges_init_guarded> draw ${CMAKE_CURRENT_BINARY_DIR}/panel_named_in_cases.bmp
          MATCH "^drawn: 3 of 3 gauge lines\nno faults\n$")
# Gauges that touch on every side do not overlap.
bench_run(bench_panel_check_touching 0 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/touching.cfg
          --gauges ${PANEL_GAUGES} check --seconds ${BRIEFLY}
          MATCH "^PASS panel      5 gauge lines from 3 modules, every one found, inside the 320 x 128 window, none overlapping\n"
                "verdict: ready\n$")
# The panel row names every line it could not use, as draw does, and the
# rectangle of a line naming the first line's gauge again, at that gauge's
# size; a module that is not there gets no rows of its own.
set(broken ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/broken_lines.cfg)
bench_run(bench_panel_check_broken_lines 1 ARGS panel ${broken} --gauges ${PANEL_GAUGES} check --seconds ${BRIEFLY}
          --json ${CMAKE_CURRENT_BINARY_DIR}/panel_check_broken.json
          MATCH "^FAIL panel      [^\n]*broken_lines.cfg:8: gauge01: y is not a whole number: \"eight\"\n +[^\n]*broken_lines.cfg:9: gauge02: no module no_such_module in [^\n]*\n +[^\n]*broken_lines.cfg:10: gauge03: three_gauges.dll has no gauge \"centre\" \\(its gauges: left, middle, right\\)\n +[^\n]*broken_lines.cfg:12: gauge05 names vaneo2!vaneo2 again, as gauge00 on line 7 does: [^\n]*\n +[^\n]*broken_lines.cfg:12: gauge05's rectangle \\(270, 70 to 333, 133 in pixels\\) reaches 13 pixels past the right edge and 5 pixels past the bottom edge of the 320 x 128 window[^\n]*\nmodule "
                "\nmodule [^\n]*vaneo2.gau, gauge vaneo2:\n" "\nmodule [^\n]*three_gauges.dll, gauge right:\n"
                "verdict: not ready"
          NOMATCH "\nmodule (, |[^\n]*no_such_module)|cannot be checked")
# Its --json file: the panel row's problems a list, one each.
set_tests_properties(bench_panel_check_broken_lines PROPERTIES FIXTURES_SETUP panel_check_broken_json)
add_test(NAME bench_panel_check_broken_lines_json
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${RUNNER} -DPROGRAM=$<TARGET_FILE:bench> -DJSON=${CMAKE_CURRENT_BINARY_DIR}/panel_check_broken.json -DPANEL=${broken}
                 "-DVERDICT=not ready" -DVERSION=${PROJECT_VERSION} "-DGAUGES=1;1" -DPANEL_PROBLEMS=5
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_panel_check_broken_lines_json PROPERTIES FIXTURES_REQUIRED panel_check_broken_json)

# The window's rows run at the values given on the command line, not at
# those the inputs row left: at 11000 (67 PSI) the gauge that keeps a brush
# only from 60 to 80 PSI leaks in the window's memory row, and the row names
# every gauge that grows updated alone, not the sound one between them.
bench_run(bench_panel_check_band_leak 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/band_leak.cfg
          --gauges ${CMAKE_CURRENT_BINARY_DIR} check --seconds ${BRIEFLY} LubePressure=11000
          MATCH "\nthe window together:\n[^\n]*\n[^\n]*\nFAIL memory +the whole window, 3 gauges \\(49152 bytes or more taken and kept FAIL: [^\n]*\\): the process heap grew at each of 8 measurements[^\n]*. GDI objects grew at each of 8 measurements, by 664 over 664 frames[^\n]*. updated alone, check_band_leak!broken \\(gauge00, line 5\\) and check_heap_leak!broken \\(gauge02, line 7\\) grow\n")
