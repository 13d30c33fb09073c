// device_names_test.cc: the reserved device names of DOS and Windows.
#include "platform/device_names.h"

#include <gtest/gtest.h>

namespace tallymoor {
namespace {

// Code page 1252 makes 0xB9, 0xB2 and 0xB3 the superscript digits.
constexpr std::string_view kCp1252Superscripts = "\xB9\xB2\xB3";

TEST(DeviceNames, DevicesInAnyCaseWithAnyExtension) {
  const char* devices[] = {
      "CON",      "prn",  "Aux",     "NUL.SC",   "nul...",          "aux  ",
      "COM1.TXT", "com9", "LPT1 .x", "lpt5.a.b", "C:\\FBB\\NUL.SC", "dir/con"};
  for (const char* name : devices) {
    EXPECT_TRUE(NamesDosDevice(name, "")) << name;
  }
  // Windows' console names follow the same rule.
  for (const char* name : {"CONIN$", "conout$", "CONOUT$.SC", "conin$ "}) {
    EXPECT_TRUE(NamesDosDevice(name, "")) << name;
  }
  for (const char* name : {"CONOUT$X", "XCONIN$", "CONIN"}) {
    EXPECT_FALSE(NamesDosDevice(name, "")) << name;
  }
  const char* files[] = {"",      "CONSOLE", "NULL.SC", "XNUL",
                         "COM",   "COM10",   "LPT1X",   " NUL",
                         "AUX_1", "COM0",    "N.UL",    "NUL\\x"};
  for (const char* name : files) {
    EXPECT_FALSE(NamesDosDevice(name, kCp1252Superscripts)) << name;
  }
}

TEST(DeviceNames, SuperscriptDigitsCountOnlyWhereTheCodePageHasThem) {
  for (const char* name : {"COM\xB9", "lpt\xB2.sc", "LPT\xB3"}) {
    EXPECT_TRUE(NamesDosDevice(name, kCp1252Superscripts)) << name;
    EXPECT_FALSE(NamesDosDevice(name, "")) << name;
  }
  EXPECT_FALSE(NamesDosDevice("COM\xB4", kCp1252Superscripts));
}

}  // namespace
}  // namespace tallymoor
