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

// Every digit position, in the fixed record as in the string.
TEST(IoStop, MessagePutsEachDigitInItsPlace) {
  struct Row {
    int number;
    IoPlace place;
    const char* text;
  };
  const Row rows[] = {
      {0, {0x0000, 0x0000, "", ""}, "Runtime error 000 at 0000:0000.\r\n"},
      {8, {0xABCD, 0xEF12, "", ""}, "Runtime error 008 at ABCD:EF12.\r\n"},
      {255, {0x1234, 0x5678, "", ""}, "Runtime error 255 at 1234:5678.\r\n"},
      {999, {0xF00F, 0x0FF0, "", ""}, "Runtime error 999 at F00F:0FF0.\r\n"},
      {1103, {0x0001, 0x00D0, "", ""}, "Runtime error 103 at 0001:00D0.\r\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.text, RuntimeErrorMessage(row.number, row.place));
    EXPECT_EQ(row.text,
              std::string(StopMessageAt(row.number, row.place).view()));
  }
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
