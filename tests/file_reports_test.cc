// file_reports_test.cc: the filer under each platform's path rules, on the
// in-memory layer, so that Windows' and DOS' answers are tested on every
// run and not only under their emulators.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "fake_files.h"
#include "fake_run.h"
#include "filing/filing_places.h"
#include "program_texts.h"

namespace tallymoor {
namespace {

using FileMap = std::map<std::string, std::string>;

struct RulesCase {
  const char* why;
  PathRules rules;
  std::string fbb;
  std::string score_name;
  FileMap before;  ///< score files already in FBB's directory
  int status;
  std::optional<IoPlace> place;  ///< where a stopped run stops
  FileMap after;                 ///< every score file once the run is over
  std::string device;            ///< an entry that is a device, if any
};

TEST(FilingUnderPathRules, JoinsAndRefusesAsThePlatformDoes) {
  const std::string kTetris = Report("TETRIS.SC", "PA3ABC 42");
  const RulesCase cases[] = {
      {"Windows joins FBB's directory and the name with a backslash",
       PathRules::kWindows,
       "C:\\FBB",
       "TETRIS.SC",
       {},
       0,
       std::nullopt,
       {{"C:\\FBB\\TETRIS.SC", kTetris}}},
      {"a name in other case finds the file through a backslash listing",
       PathRules::kWindows,
       "C:\\FBB",
       "tetris.sc",
       {{"C:\\FBB\\TETRIS.SC", "old\r\n"}},
       0,
       std::nullopt,
       {{"C:\\FBB\\TETRIS.SC", "old\r\n" + Report("tetris.sc", "PA3ABC 42")}}},
      {"Windows refuses a device name before anything is opened",
       PathRules::kWindows,
       "C:\\FBB",
       "CON.SC",
       {},
       5,
       filing_place::kScoreNameIsDevice,
       {}},
      {"blanks before the extension and any case are still the device",
       PathRules::kWindows,
       "C:\\FBB",
       "Com1 .sc",
       {},
       5,
       filing_place::kScoreNameIsDevice,
       {}},
      {"on POSIX the same name is an ordinary file",
       PathRules::kPosix,
       "/fbb",
       "CON.SC",
       {},
       0,
       std::nullopt,
       {{"/fbb/CON.SC", Report("CON.SC", "PA3ABC 42")}}},
      {"DOS reserves no name: the device is refused once it is open",
       PathRules::kDos,
       "C:\\FBB",
       "CON.SC",
       {},
       5,
       filing_place::kScoreFileIsDevice,
       {{"C:\\FBB\\CON.SC", ""}},
       "C:\\FBB\\CON.SC"},
  };
  for (const RulesCase& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.rules = c.rules;
    files.entries[c.fbb].directory = true;
    for (const auto& [path, bytes] : c.before)
      files.entries[path].bytes = bytes;
    if (!c.device.empty()) files.entries[c.device].device = true;
    const std::string report = Report(c.score_name, "PA3ABC 42");
    files.entries["report.txt"].bytes = report;

    FakeRun run = RunInChild(files, "report.txt", c.fbb);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.place ? RuntimeErrorMessage(c.status, *c.place) : "",
              run.standard_output);
    FileMap expected = c.after;
    expected[c.fbb] = "";
    expected["report.txt"] = report;
    EXPECT_EQ(expected, run.files);
  }
}

}  // namespace
}  // namespace tallymoor
