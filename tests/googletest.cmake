# googletest.cmake: GoogleTest for the test binaries, as GTest::gtest_main.
# The system's when it is installed; otherwise, and always for Windows
# (no GoogleTest is built for the cross compilers), it is built here from
# its sources (Debian's googletest package puts them in /usr/src/googletest),
# so the tests never wait for libgtest-dev. Included by tests/ and
# tests/win32_layer/.
if(TARGET GTest::gtest_main)
  return()
endif()
if(NOT WIN32)
  find_package(GTest QUIET)
endif()
if(NOT GTest_FOUND)
  set(TALLYMOOR_GTEST_SOURCES /usr/src/googletest
      CACHE PATH "GoogleTest's sources, used when no GoogleTest is installed")
  if(NOT EXISTS ${TALLYMOOR_GTEST_SOURCES}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest installed and no sources in "
      "${TALLYMOOR_GTEST_SOURCES}: install libgtest-dev or googletest, "
      "or configure with -DTALLYMOOR_TESTS=OFF")
  endif()
  message(STATUS "GoogleTest: built from ${TALLYMOOR_GTEST_SOURCES}")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest is not held to this project's warning flags.
  get_directory_property(tallymoor_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory(${TALLYMOOR_GTEST_SOURCES} googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tallymoor_options}")
  if(NOT TARGET GTest::gtest_main)  # older GoogleTests name it gtest_main
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
