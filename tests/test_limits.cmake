# A test's limit follows the machine's load: CTest's own listing of a test
# with the quiet 300 s and one with a longer limit of its own, read with
# TEST_LOAD_FACTOR unset, 1 and 3.
#   cmake -DBUILD=DIR -P test_limits.cmake
cmake_minimum_required(VERSION 3.19)  # string(JSON); a list keeps its empty items
# Listed from a directory of its own: CTest run in the build directory
# would write its empty log over the log of the run this test is part of.
set(listing_dir ${BUILD}/tests/limits_listing)
file(MAKE_DIRECTORY ${listing_dir})
file(WRITE ${listing_dir}/CTestTestfile.cmake "subdirs(\"${BUILD}/tests\")\n")
# The log of the run in progress, which CTest renames LastTest.log at its end.
set(run_log ${BUILD}/Testing/Temporary/LastTest.log.tmp)
set(in_run FALSE)
if(EXISTS ${run_log})
  set(in_run TRUE)
endif()
foreach(case "oil_frame||300" "oil_frame|1|300" "oil_frame|3|900"
             "bench_view_window||900" "bench_view_window|1|900" "bench_view_window|3|2700")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 factor)
  list(GET case 2 want)
  set(ENV{TEST_LOAD_FACTOR} "${factor}")
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --show-only=json-v1 -R "^${name}$"
                  WORKING_DIRECTORY ${listing_dir} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests: ${listing}")
  endif()
  if(in_run AND NOT EXISTS ${run_log})
    message(FATAL_ERROR "listing the tests took the log of the run in progress, ${run_log}")
  endif()
  # The listing holds the fixtures' tests too: the one named, its TIMEOUT.
  set(limit none)
  string(JSON last LENGTH "${listing}" tests)
  math(EXPR last "${last} - 1")
  foreach(i RANGE ${last})
    string(JSON test GET "${listing}" tests ${i})
    string(JSON test_name GET "${test}" name)
    if(test_name STREQUAL name)
      string(JSON count LENGTH "${test}" properties)
      math(EXPR count "${count} - 1")
      foreach(j RANGE ${count})
        string(JSON property GET "${test}" properties ${j} name)
        if(property STREQUAL "TIMEOUT")
          string(JSON limit GET "${test}" properties ${j} value)
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT limit EQUAL want)
    message(FATAL_ERROR "${name} with TEST_LOAD_FACTOR='${factor}': limit ${limit} s, not ${want} s")
  endif()
endforeach()
