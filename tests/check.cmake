# bench check against modules that a dump passes but a pilot would not:
# one fixture each (tests/fixtures/broken_gauge.cpp with FAULT_<KIND>,
# built like our gauges, with no C runtime), and the row that must say
# FAIL. A sound control, one that only leaves "inexact" raised, and our
# two gauges must be ready.
function(check_fixture kind)
  string(TOLOWER "check_${kind}" name)
  add_library(${name} SHARED fixtures/broken_gauge.cpp $<TARGET_OBJECTS:gauge_frame>
              ${CMAKE_CURRENT_BINARY_DIR}/broken.def)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE FAULT_${kind})
  target_compile_options(${name} PRIVATE ${MODULE_CXX_FLAGS})
  target_link_options(${name} PRIVATE ${MODULE_LINK_FLAGS})
  target_link_libraries(${name} PRIVATE gcc kernel32 gdi32 msvcrt)
  set_target_properties(${name} PROPERTIES PREFIX "")
endfunction()

set(CHECK_ROWS
  # kind            row
  "EXTRA_EXPORT    |file       "
  "RUNTIME_IMPORT  |imports    "
  "NO_RELOCATION   |relocation "
  "CYCLE           |records    "
  "PHASE_DROPPED   |routines   "
  "FPU_CONTROL     |fpu        "
  "NAN_CRASH       |inputs     "
  "THIRD_CLICK     |clicks     "
  "REINSTALL       |reload     "
  "LEAK            |memory     "
  "SLOW            |cost       "
)
foreach(row IN LISTS CHECK_ROWS)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 kind)
  list(GET row 1 property)
  string(STRIP "${kind}" kind)
  string(STRIP "${property}" property)
  check_fixture(${kind})
  string(TOLOWER "check_${kind}" name)
  if(kind STREQUAL "NO_RELOCATION")  # the linker keeps them in a DLL
    add_custom_command(TARGET ${name} POST_BUILD COMMAND ${CMAKE_OBJCOPY} -R .reloc $<TARGET_FILE:${name}>)
  endif()
  bench_run(bench_${name} 1 ARGS check $<TARGET_FILE:${name}> --seconds 1
            MATCH "(^|\n)FAIL ${property} +[^\n]+\n" "verdict: not ready \\([0-9]+ failed, [0-9]+ warnings\\)\n$")
endforeach()

foreach(kind SOUND INEXACT)
  check_fixture(${kind})
  string(TOLOWER "check_${kind}" name)
  bench_run(bench_${name} 0 ARGS check $<TARGET_FILE:${name}> --seconds 1
            MATCH "^PASS file[^\n]*\nPASS imports[^\n]*\nPASS relocation[^\n]*\nPASS records[^\n]*\nPASS routines[^\n]*\n(PASS|WARN) fpu[^\n]*\nPASS inputs[^\n]*\nPASS clicks[^\n]*\nPASS reload[^\n]*\nPASS memory[^\n]*\nPASS cost[^\n]*\nverdict: ready\n$")
endforeach()
# The control raises nothing and gives the same under every FPU state.
set_tests_properties(bench_check_sound PROPERTIES FAIL_REGULAR_EXPRESSION "WARN")

# Our gauges are ready; the rows a program reads are in the JSON file.
bench_run(bench_check_vaneo2 0 ARGS check ${HOMING} --seconds 5 --json ${CMAKE_CURRENT_BINARY_DIR}/check_vaneo2.json
          MATCH "verdict: ready\n$" NOMATCH "(FAIL|WARN) ")
set_tests_properties(bench_check_vaneo2 PROPERTIES FIXTURES_SETUP check_json)
add_test(NAME bench_check_json
         COMMAND ${CMAKE_COMMAND} -DJSON=${CMAKE_CURRENT_BINARY_DIR}/check_vaneo2.json
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_json.cmake)
set_tests_properties(bench_check_json PROPERTIES FIXTURES_REQUIRED check_json)
bench_run(bench_check_oil 0 ARGS check ${OIL} --seconds 5
          MATCH "verdict: ready\n$" NOMATCH "(FAIL|WARN) ")
bench_run(bench_check_not_a_module 2 ARGS check ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/not_a_module.txt
          MATCH "^error: [^\n]*not a Windows executable")
# A check that faults leaves no copy of the module behind.
add_test(NAME bench_check_copies
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_copies.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:bench>
                 $<TARGET_FILE:fault_null_write>)
