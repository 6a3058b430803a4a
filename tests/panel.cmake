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
)
foreach(row IN LISTS PANEL_ROWS)
  table_row("${row}" case exit_status drawn words)
  if(case STREQUAL "faulting")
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

# A module_deinit that does not return, met as the window is closed: the
# report ends with it, never after "no faults".
bench_run(bench_panel_deinit_hangs 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/deinit_hangs.cfg
          --gauges ${CMAKE_CURRENT_BINARY_DIR} --timeout 1 draw ${CMAKE_CURRENT_BINARY_DIR}/panel_deinit_hangs.bmp
          MATCH "fault: module_deinit did not return within 1000 ms\nFAULTS FOUND\n$" NOMATCH "no faults")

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
                "\nthe window together:\nPASS inputs     [0-9]+ evaluations of 5 gauges[^\n]*\nPASS clicks     5 clicks[^\n]*\nPASS memory     the whole window, 5 gauges: 400 frames, measured at 9 points[^\n]*\n(PASS|WARN) cost       ([^\n]*. )?median frame of the whole window [0-9.]+ ms over 20 frames of 5 gauges [^\n]*. of [0-9]+ frames timed \\(with the inputs row's [0-9]+ evaluations\\): worst "
                "verdict: ready\n$")
# Its --json file, as check's is read: the panel row, 11 rows for each of
# vaneo2 and Sumpmeter1, 3 + 8 x 3 + 1 for the three gauges, the window's 4.
set_tests_properties(bench_panel_check PROPERTIES FIXTURES_SETUP panel_check_json)
add_test(NAME bench_panel_check_json
         COMMAND ${CMAKE_COMMAND} -DJSON=${CMAKE_CURRENT_BINARY_DIR}/panel_check.json -DPANEL=${PANEL_CFG}
                 -DVERDICT=ready -DVERSION=${PROJECT_VERSION} -DROWS=55 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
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
# A right edge past the largest 32-bit int is past the window.
bench_run(bench_panel_check_far_right 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/far_right.cfg
          --gauges ${PANEL_GAUGES} check --seconds ${BRIEFLY}
          MATCH "^FAIL panel      [^\n]*far_right.cfg:5: gauge00's rectangle \\(1073741824, 10 to 1073741824, 110 in pixels\\) reaches outside the 320 x 128 window\n")
bench_run(bench_panel_check_placed_wrong 1 ARGS panel ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/overlap.cfg
          --gauges ${PANEL_GAUGES} check --seconds ${BRIEFLY}
          MATCH "^FAIL panel      [^\n]*overlap.cfg:9: gauge03's rectangle \\(225, 8 to 321, 68 in pixels\\) reaches outside the 320 x 128 window"
                "overlap.cfg:8: gauge02 overlaps gauge01 of line 7[;\n]"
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
# The panel row, 11 rows for each module, the window's 4.
add_test(NAME bench_panel_check_gauge_at_fault_json
         COMMAND ${CMAKE_COMMAND} -DJSON=${CMAKE_CURRENT_BINARY_DIR}/panel_check_cleanup.json
                 -DPANEL=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/panel/wrong_cleanup.cfg "-DVERDICT=not ready"
                 -DVERSION=${PROJECT_VERSION} -DROWS=27 "-DWINDOW_FAULT=^check_wrong_cleanup!broken \\(gauge01, line 7\\): the callback"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_panel_check_gauge_at_fault_json PROPERTIES FIXTURES_REQUIRED panel_check_cleanup_json)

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
          MATCH "^FAIL panel      [^\n]*broken_lines.cfg:8: gauge01: y is not a whole number: \"eight\"; [^\n]*broken_lines.cfg:9: gauge02: no module no_such_module in [^\n]*; [^\n]*broken_lines.cfg:10: gauge03: three_gauges.dll has no gauge \"centre\" \\(its gauges: left, middle, right\\); [^\n]*broken_lines.cfg:12: gauge05 names vaneo2!vaneo2 again, as gauge00 on line 7 does: [^\n]*; [^\n]*broken_lines.cfg:12: gauge05's rectangle \\(270, 70 to 333, 133 in pixels\\) reaches outside the 320 x 128 window\n"
                "\nmodule [^\n]*vaneo2.gau, gauge vaneo2:\n" "\nmodule [^\n]*three_gauges.dll, gauge right:\n"
                "verdict: not ready"
          NOMATCH "\nmodule (, |[^\n]*no_such_module)|cannot be checked")
