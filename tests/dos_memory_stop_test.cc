// dos_memory_stop_test.cc: the messages the DOS runtime writes without a
// heap, made from the table of places as the program is compiled, are the
// bytes the numbered stop writes for those places.
#include <gtest/gtest.h>

#include <string>

#include "app/dos_memory_places.h"

namespace tallymoor {
namespace {

TEST(DosMemoryStop, FixedMessagesAreTheStopsMessagesOfTheirPlaces) {
  struct Row {
    const FixedStopMessage& message;
    const IoPlace& place;
    const char* text;
  };
  const Row rows[] = {
      {dos_memory_place::kStartWithoutMemoryMessage,
       dos_memory_place::kStartWithoutMemory,
       "Runtime error 008 at 0003:0000.\r\n"},
      {dos_memory_place::kOutOfMemoryMessage, dos_memory_place::kOutOfMemory,
       "Runtime error 008 at 0003:0010.\r\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RuntimeErrorMessage(8, row.place),
              std::string(row.message.view()));
    EXPECT_EQ(row.text, std::string(row.message.view()));
    EXPECT_EQ('\0', row.message.text[FixedStopMessage::kLength]);
  }
}

}  // namespace
}  // namespace tallymoor
