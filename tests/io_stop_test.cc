// io_stop_test.cc: the runtime error message and the places it names.
#include <gtest/gtest.h>

#include <set>
#include <span>

#include "app/dos_memory_places.h"
#include "filing/filing_places.h"
#include "textfile/line_file_places.h"

namespace tallymoor {
namespace {

TEST(IoStop, MessageHasThreeDigitsAndAHexLocation) {
  EXPECT_EQ("Runtime error 002 at 0001:0010.\r\n",
            RuntimeErrorMessage(2, line_file_place::kOpenForReading));
  EXPECT_EQ("Runtime error 103 at 0001:00D0.\r\n",
            RuntimeErrorMessage(103, line_file_place::kCloseFileMode));
  EXPECT_EQ("Runtime error 005 at 0002:0010.\r\n",
            RuntimeErrorMessage(5, filing_place::kScoreNameRefused));
}

TEST(IoStop, EveryPlaceHasItsOwnLocation) {
  std::set<std::string> locations;
  std::size_t places = 0;
  for (const auto& layer : {std::span<const IoPlace>(line_file_place::kAll),
                            std::span<const IoPlace>(filing_place::kAll),
                            std::span<const IoPlace>(dos_memory_place::kAll)}) {
    for (const IoPlace& place : layer) {
      locations.insert(RuntimeErrorMessage(0, place));
      ++places;
    }
  }
  EXPECT_EQ(places, locations.size());
}

}  // namespace
}  // namespace tallymoor
