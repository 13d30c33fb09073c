// manual_page_test.cc: the manual page lists every Runtime error location
// the program has, as scripts/update-manual.sh writes them.
#include <gtest/gtest.h>

#include "manual_places.h"
#include "run_program.h"

namespace tallymoor {
namespace {

TEST(ManualPage, LocationTableIsTheProgramsOwn) {
  std::string page = ReadBytes(TALLYMOOR_MANUAL);
  std::size_t begin = page.find(std::string(kTableBegin) + "\n");
  std::size_t end = page.find(std::string(kTableEnd) + "\n");
  ASSERT_NE(std::string::npos, begin) << "no table in the manual page";
  ASSERT_NE(std::string::npos, end);
  begin += std::string(kTableBegin).size() + 1;
  ASSERT_LE(begin, end);
  EXPECT_EQ(ManualPlaceTable(), page.substr(begin, end - begin))
      << "run scripts/update-manual.sh";
}

}  // namespace
}  // namespace tallymoor
