// io_stop_test.cc: the runtime error message and the places it names.
#include "textfile/io_stop.h"

#include <gtest/gtest.h>

#include <set>

namespace tallymoor {
namespace {

TEST(IoStop, MessageHasThreeDigitsAndAHexLocation) {
  EXPECT_EQ("Runtime error 002 at 0001:0010.\r\n",
            RuntimeErrorMessage(2, IoPlace::kOpenForReading));
  EXPECT_EQ("Runtime error 103 at 0001:00D0.\r\n",
            RuntimeErrorMessage(103, IoPlace::kCloseFileMode));
  EXPECT_EQ("Runtime error 005 at 0002:0010.\r\n",
            RuntimeErrorMessage(5, IoPlace::kScoreNameRefused));
}

TEST(IoStop, EveryPlaceHasItsOwnLocation) {
  std::set<std::string> locations;
  for (IoPlace place : kAllIoPlaces) {
    locations.insert(RuntimeErrorMessage(0, place));
  }
  EXPECT_EQ(std::size(kAllIoPlaces), locations.size());
}

}  // namespace
}  // namespace tallymoor
