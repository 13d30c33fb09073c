// e2e_suites_test.cc: the names of the end-to-end suites say where they
// run. In tests/e2e_suites.txt a suite that runs against the Windows or
// the DOS program is named Program...; one that runs against the POSIX
// programs alone (Linux, ARM) is named Posix....
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run_program.h"

namespace tallymoor {
namespace {

TEST(E2eSuites, NamesSayWhereTheyRun) {
  std::istringstream list(ReadBytes(TALLYMOOR_E2E_SUITES));
  int suites = 0;
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line);
    std::string kind, platforms, suite;
    if (!(words >> kind >> platforms >> suite) || kind != "suite") continue;
    ++suites;
    const std::string where = "," + platforms + ",";
    const bool beyond_posix = where == ",all," ||
                              where.find(",windows,") != std::string::npos ||
                              where.find(",dos,") != std::string::npos;
    EXPECT_TRUE(suite.starts_with(beyond_posix ? "Program" : "Posix"))
        << suite << " runs on " << platforms;
  }
  EXPECT_GT(suites, 0) << "no suite lines in " << TALLYMOOR_E2E_SUITES;
}

}  // namespace
}  // namespace tallymoor
