// manual_page_test.cc: the manual page lists every Runtime error location
// the program has, as scripts/update-manual.sh writes them, and every
// status the program ends with; its wrapper is the example's.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "manual_places.h"
#include "platform/dos_error.h"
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

// The statuses the manual lists, read from its EXIT STATUS section: each
// ".B N" item, and in the item of a range, every number its text names.
std::set<int> ManualStatuses(const std::string& page) {
  std::size_t begin = page.find(".SH EXIT STATUS\n");
  std::size_t end = page.find("\n.SH ", begin + 1);
  std::istringstream section(page.substr(begin, end - begin));
  std::set<int> statuses;
  bool in_range = false;
  static const std::regex kItem(R"(\.B (\d+)( to \d+)?)");
  static const std::regex kNumber(R"(\b(\d{3})\b)");
  std::string line;
  while (std::getline(section, line)) {
    std::smatch item;
    if (std::regex_match(line, item, kItem)) {
      statuses.insert(std::stoi(item[1]));
      in_range = item[2].matched;
    } else if (line == ".TP" || line == ".RE") {
      in_range = false;
    } else if (in_range) {
      for (std::sregex_iterator it(line.begin(), line.end(), kNumber), none;
           it != none; ++it) {
        statuses.insert(std::stoi((*it)[1]));
      }
    }
  }
  return statuses;
}

TEST(ManualPage, StatusTableNamesEveryErrorNumber) {
  std::string page = ReadBytes(TALLYMOOR_MANUAL);
  ASSERT_NE(std::string::npos, page.find(".SH EXIT STATUS\n"));
  std::set<int> program(std::begin(dos_error::kAll), std::end(dos_error::kAll));
  program.insert(0);
  EXPECT_EQ(program, ManualStatuses(page));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The wrapper the manual shows, from "#!/bin/sh" to the end of its
// example, with roff's escapes for - and \ undone.
std::vector<std::string> ManualWrapper(const std::string& page) {
  std::size_t begin = page.find(".EX\n#!/bin/sh\n");
  if (begin == std::string::npos) return {};
  begin += 4;
  std::string text = page.substr(begin, page.find("\n.EE\n", begin) - begin);
  ReplaceAll(text, "\\-", "-");
  ReplaceAll(text, "\\e", "\\");
  // A line that would start with a dot or a quote starts with \& there.
  std::vector<std::string> lines = Lines(text);
  for (std::string& line : lines) {
    if (line.starts_with("\\&")) line.erase(0, 2);
  }
  return lines;
}

// The manual shows examples/fbb-linux/file-scores whole, line for line.
TEST(ManualPage, WrapperIsTheExamplesFileScores) {
  const std::vector<std::string> manual =
      ManualWrapper(ReadBytes(TALLYMOOR_MANUAL));
  ASSERT_FALSE(manual.empty()) << "no #!/bin/sh example in the manual";
  EXPECT_EQ(Lines(ReadBytes(TALLYMOOR_WRAPPER)), manual);
}

}  // namespace
}  // namespace tallymoor
