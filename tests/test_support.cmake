# test_support.cmake: the code the test binaries share (running the built
# program, the in-memory file layer, whole runs on it, the shared report
# texts), one library compiled once per build. Included by every directory
# with a binary that links it: tests/, tests/fuzz/ and bench/.
if(TARGET tallymoor_test_support)
  return()
endif()
add_library(tallymoor_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/run_program.cc
  ${CMAKE_CURRENT_LIST_DIR}/started_run.cc
  ${CMAKE_CURRENT_LIST_DIR}/fake_files.cc
  ${CMAKE_CURRENT_LIST_DIR}/fake_run.cc
  ${CMAKE_CURRENT_LIST_DIR}/whole_reports.cc
  ${CMAKE_CURRENT_LIST_DIR}/manual_places.cc
  ${CMAKE_CURRENT_LIST_DIR}/small_disk.cc)
target_include_directories(tallymoor_test_support PUBLIC
  ${CMAKE_CURRENT_LIST_DIR})
# The process layer is the linking binary's choice: the platform's own, or
# a stand-in such as the fuzzers'. A binary with fake runs (fake_run.cc)
# takes the process's end from there.
target_link_libraries(tallymoor_test_support PUBLIC tallymoor_core)
# The program the tests start when TALLYMOOR_COMMAND names none.
target_compile_definitions(tallymoor_test_support PUBLIC
  TALLYMOOR_PROGRAM="$<TARGET_FILE:tallymoor>")
