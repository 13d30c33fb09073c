// docs_test.cc: the figures the docs take from the code stay the code's:
// each location they name is one the program's messages show, and each
// size of a buffer, of the run's memory of names and of a score name's
// columns is the code's.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "filing/score_name.h"
#include "manual_places.h"
#include "run_program.h"
#include "textfile/line_file.h"
#include "textfile/text255.h"

namespace tallymoor {
namespace {

const char* const kDocs[] = {"README.md",         "docs/design.md",
                             "docs/platforms.md", "docs/benchmarks.md",
                             "docs/dos.md",       "docs/tallymoor.1"};

// The first group of each match of `pattern` in the doc at `path`.
std::vector<std::string> Figures(const char* path, const std::regex& pattern) {
  std::vector<std::string> found;
  const std::string text =
      ReadBytes(std::string(TALLYMOOR_SOURCE_DIR) + "/" + path);
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), none;
       it != none; ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

TEST(Docs, NameOnlyLocationsTheProgramHas) {
  const std::vector<std::string> program = ProgramLocations();
  static const std::regex kLocation(R"(\b(000[0-9A-F]:[0-9A-F]{4})\b)");
  for (const char* doc : kDocs) {
    for (const std::string& location : Figures(doc, kLocation)) {
      EXPECT_NE(program.end(),
                std::find(program.begin(), program.end(), location))
          << doc << " names " << location << ", which no place has";
    }
  }
}

// The columns of a GO line that name the score file, from 1, as the code
// takes them out of a line of distinct characters.
std::pair<std::size_t, std::size_t> NameColumns() {
  const std::string line = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  const Text255 field = ScoreFileName(Text255(line));
  const std::string name(field.View());
  const std::size_t first = line.find(name) + 1;
  return {first, first + name.size() - 1};
}

TEST(Docs, GiveTheCodesSizes) {
  const std::string buffer = std::to_string(sizeof(LineFile::buffer));
  const std::string names =
      std::to_string(std::tuple_size_v<decltype(ResolvedNames::entries)>);
  const auto [first, last] = NameColumns();
  const struct {
    std::regex pattern;
    std::string code;
  } figures[] = {
      {std::regex(R"(\b(\d+)-byte buffer)"), buffer},
      {std::regex(R"(last (\d+) (?:such )?names)"), names},
      {std::regex(R"(columns (\d+) to \d+)"), std::to_string(first)},
      {std::regex(R"(columns \d+ to (\d+))"), std::to_string(last)},
      {std::regex(R"(name in columns[^,]*, at most (\d+) characters)"),
       std::to_string(kScoreNameWidth)},
  };
  for (const auto& figure : figures) {
    for (const char* doc : kDocs) {
      for (const std::string& found : Figures(doc, figure.pattern))
        EXPECT_EQ(figure.code, found) << doc;
    }
  }
}

}  // namespace
}  // namespace tallymoor
