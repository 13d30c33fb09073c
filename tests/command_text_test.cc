// command_text_test.cc: splitting a whole command text, as the Windows
// program receives it, into its arguments.
#include "platform/command_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallymoor {
namespace {

// The program name is dropped by its own rule: a leading quote runs it to the next quote, so
// "t.exe"R.TXT X gives R.TXT and X with no blank between; otherwise it ends at the first byte up
// to 32, and a quote inside it counts for nothing.
TEST(SplitCommandText, SkipsTheNameAndSplitsAtBytesUpTo32) {
  struct {
    const char* why;
    // The literals break after \x01 and \x1f because a hex escape takes in every hex digit after
    // it: \x01B would be the single byte 0x1B.
    std::string text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"the name alone", "tallymoor", {}},
      {"nothing at all", "", {}},
      {"one argument", "tallymoor R.TXT", {"R.TXT"}},
      {"blanks and tabs, several of them",
       "t  \tA\t\tB   C  ",
       {"A", "B", "C"}},
      {"control bytes separate too",
       "t A\x01"
       "B\x1f"
       "C",
       {"A", "B", "C"}},
      {"byte 32 separates, 33 does not", "t A B !C", {"A", "B", "!C"}},
      {"bytes above 127 belong to arguments", "t \xE9t\xFF", {"\xE9t\xFF"}},
      {"quotes are ordinary bytes", "t \"a b\"", {"\"a", "b\""}},
      {"a quoted name holds its blanks",
       "\"C:\\My Games\\t.exe\" R.TXT",
       {"R.TXT"}},
      {"a quoted name ends at its closing quote",
       "\"t.exe\"R.TXT X",
       {"R.TXT", "X"}},
      {"an unclosed quote is all name", "\"C:\\My Games\\t.exe R.TXT", {}},
      {"a quote inside an unquoted name", "C:\\a\"b.exe R", {"R"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.arguments, SplitCommandText(c.text));
  }
}

}  // namespace
}  // namespace tallymoor
