// filing_e2e_test.cc: the program filing real report files into a real FBB
// directory, checked byte for byte. Suites whose names begin with "Program"
// hold for every platform's program; "PosixProgram" cases need POSIX files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "filing/filing_places.h"
#include "program_texts.h"
#include "reference_rules.h"
#include "run_program.h"
#include "textfile/line_file_places.h"

namespace tallymoor {
namespace {

using namespace std::string_literals;
using FileMap = std::map<std::string, std::string>;

class ProgramFiling : public ::testing::Test {
 protected:
  ProgramFiling() { std::filesystem::create_directory(fbb()); }

  std::string fbb() const { return tmp_ / "fbb"; }
  std::string report() const { return tmp_ / "report.txt"; }

  void Put(const FileMap& files) {
    for (const auto& [name, bytes] : files)
      WriteBytes(fbb() + "/" + name, bytes);
  }

  /// `program`: the words that start the program, when not the usual ones.
  ProgramRun File(const std::string& report_bytes,
                  std::vector<std::string> program = {}) {
    WriteBytes(report(), report_bytes);
    if (program.empty()) program = {ProgramCommand()};
    program.push_back(report());
    ProgramRun run = RunCommand(program, {"FBB=" + fbb()});
    EXPECT_EQ(report_bytes, ReadBytes(report())) << "the report file changed";
    EXPECT_EQ("", run.console);
    return run;
  }

  TempDir tmp_;
};

struct FilingCase {
  const char* why;
  FileMap before;
  std::string report;
  FileMap after;
  int status = 0;
  std::string output;  // standard output
};

std::string Stop(int number, const IoPlace& place) {
  return RuntimeErrorMessage(number, place);
}

const std::string k300(300, 'x');

const FilingCase kFilingCases[] = {
    {"no marker: nothing is filed", {}, "hello\r\nworld\r\n", {}},
    {"a report is copied, noise around it is not",
     {},
     "noise\r\n" + kOneReport + "after\r\n",
     {{"TETRIS.SC", kOneReport}}},
    {"a report without a final CR LF still ends in CR LF",
     {},
     "GO_HIGHSCORE : A.SC\r\nx\r\nSTOP_HIGHSCORE",
     {{"A.SC", "GO_HIGHSCORE : A.SC\r\nx\r\nSTOP_HIGHSCORE\r\n"}}},
    {"an LF-only report is one line, whose name holds LFs: refused",
     {},
     "GO_HIGHSCORE : SC\nA 1\nSTOP_HIGHSCORE\n",
     {},
     5,
     Stop(5, filing_place::kScoreNameRefused)},
    {"STOP first: 103, and nothing after it is filed",
     {},
     "STOP_HIGHSCORE\r\n" + kOneReport,
     {},
     103,
     Stop(103, line_file_place::kCloseFileMode)},
    {"a second STOP: the report before it stays, later ones are lost",
     {},
     kOneReport +
         "STOP_HIGHSCORE\r\nGO_HIGHSCORE : B.SC\r\nb\r\nSTOP_HIGHSCORE\r\n",
     {{"TETRIS.SC", kOneReport}},
     103,
     Stop(103, line_file_place::kCloseFileMode)},
    {"both markers outside: a one-line report",
     {},
     "GO_HIGHSCORE : ONE.SC STOP_HIGHSCORE\r\nnoise\r\n",
     {{"ONE.SC ST", "GO_HIGHSCORE : ONE.SC STOP_HIGHSCORE\r\n"}}},
    {"both markers inside: ends one report and is one itself",
     {},
     "GO_HIGHSCORE : A.SC\r\na\r\nGO_HIGHSCORE : B.SC "
     "STOP_HIGHSCORE\r\nnoise\r\n",
     {{"A.SC", "GO_HIGHSCORE : A.SC\r\na\r\n"},
      {"B.SC STOP", "GO_HIGHSCORE : B.SC STOP_HIGHSCORE\r\n"}}},
    {"a GO line inside a report starts the next report",
     {},
     "GO_HIGHSCORE : A.SC\r\na\r\nGO_HIGHSCORE : "
     "B.SC\r\nb\r\nSTOP_HIGHSCORE\r\n",
     {{"A.SC", "GO_HIGHSCORE : A.SC\r\na\r\n"},
      {"B.SC", "GO_HIGHSCORE : B.SC\r\nb\r\nSTOP_HIGHSCORE\r\n"}}},
    {"the report file ends inside a report",
     {},
     "GO_HIGHSCORE : A.SC\r\na\r\nb",
     {{"A.SC", "GO_HIGHSCORE : A.SC\r\na\r\nb\r\n"}}},
    {"markers in small letters; the name keeps its case",
     {},
     "go_highscore : tetris.sc\r\nx\r\nstop_HighScore\r\n",
     {{"tetris.sc", "go_highscore : tetris.sc\r\nx\r\nstop_HighScore\r\n"}}},
    {"the name is columns 16 to 24 wherever the marker stands",
     {},
     "PA GO_HIGHSCORE ABCDEFGHIJK\r\nSTOP_HIGHSCORE\r\n",
     {{" ABCDEFGH", "PA GO_HIGHSCORE ABCDEFGHIJK\r\nSTOP_HIGHSCORE\r\n"}}},
    {"a GO line of 16 to 23 characters gives a shorter name",
     {},
     "GO_HIGHSCORE : AB\r\nSTOP_HIGHSCORE\r\n",
     {{"AB", "GO_HIGHSCORE : AB\r\nSTOP_HIGHSCORE\r\n"}}},
    {"blanks inside the name stay, trailing blanks go",
     {},
     "GO_HIGHSCORE : A B.SC    x\r\nGO_HIGHSCORE : A "
     "B.SC\r\nSTOP_HIGHSCORE\r\n",
     {{"A B.SC",
       "GO_HIGHSCORE : A B.SC    x\r\nGO_HIGHSCORE : A B.SC\r\n"
       "STOP_HIGHSCORE\r\n"}}},
    {"two reports to one file follow each other",
     {},
     kOneReport + "between\r\n" + kOneReport,
     {{"TETRIS.SC", kOneReport + kOneReport}}},
    {"an existing file gets the report after its text, Ctrl-Z cut",
     {{"TETRIS.SC", "OLD\r\n\x1a"}},
     kOneReport,
     {{"TETRIS.SC", "OLD\r\n" + kOneReport}}},
    {"a 300-character line is cut to 255; a marker past 255 is unseen",
     {},
     "GO_HIGHSCORE : A.SC\r\n" + k300 + "STOP_HIGHSCORE\r\nSTOP_HIGHSCORE\r\n",
     {{"A.SC", "GO_HIGHSCORE : A.SC\r\n" + std::string(255, 'x') +
                   "\r\nSTOP_HIGHSCORE\r\n"}}},
    {"the report file's Ctrl-Z ends the filing",
     {},
     "GO_HIGHSCORE : A.SC\r\na\x1a"
     "b\r\nSTOP_HIGHSCORE\r\n",
     {{"A.SC", "GO_HIGHSCORE : A.SC\r\na\r\n"}}},
    {"a name in other case files to the existing entry",
     {{"TETRIS.SC", "OLD\r\n"}},
     "GO_HIGHSCORE : tetris.sc\r\nSTOP_HIGHSCORE\r\n",
     {{"TETRIS.SC", "OLD\r\nGO_HIGHSCORE : tetris.sc\r\nSTOP_HIGHSCORE\r\n"}}},
    {"with a trailing blank too",
     {{"AB.SC", ""}},
     "GO_HIGHSCORE : ab.sc \r\nSTOP_HIGHSCORE\r\n",
     {{"AB.SC", "GO_HIGHSCORE : ab.sc \r\nSTOP_HIGHSCORE\r\n"}}},
    {"a NUL byte in the name ends it",
     {},
     "GO_HIGHSCORE : AB\0CD.SC\r\nSTOP_HIGHSCORE\r\n"s,
     {{"AB", "GO_HIGHSCORE : AB\0CD.SC\r\nSTOP_HIGHSCORE\r\n"s}}},
    {"a short GO line names the directory itself: access denied",
     {},
     "GO_HIGHSCORE\r\nx\r\nSTOP_HIGHSCORE\r\n",
     {},
     5,
     Stop(5, line_file_place::kOpenForAppend)},
    {"an all-blank name names the directory too",
     {},
     "GO_HIGHSCORE :          \r\nx\r\n",
     {},
     5,
     Stop(5, line_file_place::kOpenForAppend)},
    // Names that lead out of the directory are refused before any open.
    {"a name with a backslash",
     {},
     "GO_HIGHSCORE : ..\\EVIL\r\nx\r\n",
     {},
     5,
     Stop(5, filing_place::kScoreNameRefused)},
    {"a name with a slash",
     {},
     "GO_HIGHSCORE : ../EVIL\r\nx\r\n",
     {},
     5,
     Stop(5, filing_place::kScoreNameRefused)},
    {"a name with a drive",
     {},
     "GO_HIGHSCORE : C:EVIL\r\nx\r\n",
     {},
     5,
     Stop(5, filing_place::kScoreNameRefused)},
    {"an absolute name",
     {},
     "GO_HIGHSCORE : /tmp/EVIL\r\nx\r\n",
     {},
     5,
     Stop(5, filing_place::kScoreNameRefused)},
    {"a slash after a NUL byte still counts",
     {},
     "GO_HIGHSCORE : A\0/B\r\nx\r\n"s,
     {},
     5,
     Stop(5, filing_place::kScoreNameRefused)},
};

void ResetDirectory(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
}

TEST_F(ProgramFiling, FollowsTheReportRules) {
  for (const FilingCase& c : kFilingCases) {
    SCOPED_TRACE(c.why);
    ResetDirectory(fbb());
    Put(c.before);
    ProgramRun run = File(c.report);
    EXPECT_EQ(c.status, run.exit_status);
    EXPECT_EQ(c.output, run.standard_output);
    EXPECT_EQ(c.after, DirectoryFiles(fbb()));
  }
}

TEST_F(ProgramFiling, RefusedNameKeepsTheReportItEndedWhole) {
  ProgramRun run =
      File("GO_HIGHSCORE : A.SC\r\na\r\nGO_HIGHSCORE : ../EVIL\r\nevil\r\n");
  EXPECT_EQ(5, run.exit_status);
  EXPECT_EQ((FileMap{{"A.SC", "GO_HIGHSCORE : A.SC\r\na\r\n"}}),
            DirectoryFiles(fbb()));
}

// Names that differ only in case can stand side by side only on a
// case-sensitive file system. On Windows each spelling reaches the one file
// there is; under wine, whichever its directory scan meets first.
using PosixProgramNames = ProgramFiling;

// The capitals, when there, are found without a listing; the choice is
// the listing's all the same, and a name met again in the run keeps it.
TEST_F(PosixProgramNames, PicksTheExactNameElseTheFirstCaseVariant) {
  const FileMap variants = {
      {"Tetris.sc", "1\r\n"}, {"TETRIS.SC", "2\r\n"}, {"tetris.SC", "3\r\n"}};
  const FileMap no_capitals = {{"Tetris.sc", "1\r\n"}, {"tetris.SC", "3\r\n"}};
  struct {
    const FileMap& before;
    std::vector<std::string> names;
    const char* chosen;
  } cases[] = {
      {variants, {"TeTrIs.Sc"}, "TETRIS.SC"},
      {variants, {"tetris.SC"}, "tetris.SC"},
      {no_capitals, {"TeTrIs.Sc"}, "Tetris.sc"},
      {no_capitals, {"TETRIS.SC", "TETRIS.SC", "tetris.sc"}, "Tetris.sc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    ResetDirectory(fbb());
    Put(c.before);
    std::string report_bytes;
    for (const std::string& name : c.names)
      report_bytes += "GO_HIGHSCORE : " + name + "\r\nSTOP_HIGHSCORE\r\n";
    ASSERT_EQ(0, File(report_bytes).exit_status);
    FileMap expected = c.before;
    expected[c.chosen] += report_bytes;
    EXPECT_EQ(expected, DirectoryFiles(fbb()));
  }
}

// Score files with chains of Ctrl-Z at and around 128 bytes from each other
// and from the end: a report filed is never cut by a later run, as the cut
// goes on while the 128 bytes before the new end hold a Ctrl-Z.
TEST_F(ProgramFiling, ACutNeverReachesAFiledReport) {
  const std::string z = "\x1a";
  auto text = [](std::size_t n) { return std::string(n, 't'); };
  const struct {
    const char* why;
    std::string before;
  } cases[] = {
      {"two Ctrl-Z, then 127 bytes", "x" + z + z + text(127)},
      {"a chain 128 apart", "H" + z + text(127) + z + text(127) + z + text(5)},
      {"a chain 127 apart", "H" + z + text(126) + z + text(126) + z},
      {"129 apart: the older Ctrl-Z is out of reach",
       "H" + z + text(128) + z + text(100)},
      {"the first Ctrl-Z of the file 128 bytes before the cut",
       z + text(127) + z + z + text(90)},
      {"a Ctrl-Z just out of reach of the end is no cut", z + text(128)},
      {"a long chain down to the start",
       z + text(120) + z + text(127) + z + text(1) + z + text(127) + z},
      // What a crash leaves: the file's new length without its data.
      {"a Ctrl-Z followed by NUL bytes",
       "GO_HIGHSCORE : ZZ.SC\r\nold 1\r\nSTOP_HIGHSCORE\r\n" + z +
           std::string(200, '\0')},
      {"NUL bytes beyond the 128-byte window",
       "old\r\n" + std::string(668, '\0')},
      {"a Ctrl-Z 128 bytes before NUL bytes",
       "H" + z + text(127) + std::string(300, '\0')},
  };
  const std::string a = Report("T.SC", std::string(60, 'a'));
  const std::string b = Report("T.SC", std::string(60, 'b'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string kept = c.before.substr(0, ReferenceTextEnd(c.before));
    ResetDirectory(fbb());
    Put({{"T.SC", c.before}});
    ASSERT_EQ(0, File(a).exit_status);
    EXPECT_EQ((FileMap{{"T.SC", kept + a}}), DirectoryFiles(fbb()));
    ASSERT_EQ(0, File(b).exit_status);
    EXPECT_EQ((FileMap{{"T.SC", kept + a + b}}), DirectoryFiles(fbb()));
    // Both reports in one run.
    Put({{"T.SC", c.before}});
    ASSERT_EQ(0, File(a + b).exit_status);
    EXPECT_EQ((FileMap{{"T.SC", kept + a + b}}), DirectoryFiles(fbb()));
  }
}

TEST_F(ProgramFiling, MissingReportFileIsNoFailure) {
  for (const std::string& path : {tmp_ / "missing.txt", std::string()}) {
    ProgramRun run = RunProgram({path}, {"FBB=" + fbb()});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ("", run.standard_output);
    EXPECT_EQ("", run.console);
  }
}

TEST_F(ProgramFiling, DirectoriesCannotBeOpenedAsFiles) {
  std::filesystem::create_directory(fbb() + "/SUB.SC");
  ProgramRun run = File("GO_HIGHSCORE : SUB.SC\r\nx\r\n");
  EXPECT_EQ(5, run.exit_status);
  EXPECT_EQ(Stop(5, line_file_place::kOpenForAppend), run.standard_output);

  // A directory as report path exists, but cannot be opened as a file.
  run = RunProgram({fbb()}, {"FBB=" + fbb()});
  EXPECT_EQ(5, run.exit_status);
  EXPECT_EQ(Stop(5, line_file_place::kOpenForReading), run.standard_output);
}

TEST_F(ProgramFiling, MissingFbbDirectoryIsPathNotFound) {
  WriteBytes(report(), kOneReport);
  ProgramRun run = RunProgram({report()}, {"FBB=" + (tmp_ / "nowhere")});
  EXPECT_EQ(3, run.exit_status);
  EXPECT_EQ(Stop(3, line_file_place::kCreateFile), run.standard_output);
}

// Which step meets the file first differs between the platforms; each
// gives "path not found".
TEST_F(ProgramFiling, FbbNamingAFileIsPathNotFound) {
  WriteBytes(report(), kOneReport);
  WriteBytes(tmp_ / "plain", "x");
  ProgramRun run = RunProgram({report()}, {"FBB=" + (tmp_ / "plain")});
  EXPECT_EQ(3, run.exit_status);
  EXPECT_TRUE(run.standard_output.starts_with("Runtime error 003 at "))
      << run.standard_output;
  EXPECT_EQ("x", ReadBytes(tmp_ / "plain"));
  EXPECT_EQ(FileMap{}, DirectoryFiles(fbb()));
}

TEST_F(ProgramFiling, FbbDirectoryEndingInASeparatorStillWorks) {
  WriteBytes(report(), kOneReport);
  ProgramRun run = RunProgram({report()}, {"FBB=" + fbb() + "/"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((FileMap{{"TETRIS.SC", kOneReport}}), DirectoryFiles(fbb()));
}

using PosixProgram = ProgramFiling;

// A FIFO is no disk file: a device, refused, and never waited on.
TEST_F(ProgramFiling, FifoAsScoreFileIsRefusedWithoutBlocking) {
  ASSERT_EQ(0, mkfifo((fbb() + "/PIPE.SC").c_str(), 0666));
  ProgramRun run = File("GO_HIGHSCORE : PIPE.SC\r\nx\r\nSTOP_HIGHSCORE\r\n");
  EXPECT_EQ(5, run.exit_status);
  EXPECT_EQ(Stop(5, filing_place::kScoreFileIsDevice), run.standard_output);
}

TEST_F(PosixProgram, NewScoreFilesGetTheUmaskedMode) {
  mode_t old_mask = umask(027);
  ProgramRun run = File(kOneReport);
  umask(old_mask);
  ASSERT_EQ(0, run.exit_status);
  struct stat st;
  ASSERT_EQ(0, stat((fbb() + "/TETRIS.SC").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
}

// Root may write anywhere, so the case runs as an unprivileged user there.
TEST_F(PosixProgram, ReadOnlyScoreFileIsAccessDenied) {
  std::vector<std::string> program = ProgramAsNobody(tmp_.path());
  ASSERT_EQ(0, chmod(fbb().c_str(), 0777));
  Put({{"TETRIS.SC", "OLD\r\n"}});
  ASSERT_EQ(0, chmod((fbb() + "/TETRIS.SC").c_str(), 0444));
  ProgramRun run = File(kOneReport, program);
  EXPECT_EQ(5, run.exit_status);
  EXPECT_EQ(Stop(5, line_file_place::kOpenForAppend), run.standard_output);
  EXPECT_EQ((FileMap{{"TETRIS.SC", "OLD\r\n"}}), DirectoryFiles(fbb()));
}

// A GO line without a name names FBB's directory itself; where that is
// missing, the creation of the score file is refused: access denied.
TEST_F(PosixProgram, NamelessReportIntoAMissingFbbIsAccessDenied) {
  for (const char* go :
       {"GO_HIGHSCORE", "GO_HIGHSCORE : ", "GO_HIGHSCORE :              "}) {
    SCOPED_TRACE(go);
    WriteBytes(report(), go + "\r\nx\r\nSTOP_HIGHSCORE\r\n"s);
    ProgramRun run = RunProgram({report()}, {"FBB=" + (tmp_ / "nowhere")});
    EXPECT_EQ(5, run.exit_status);
    EXPECT_EQ(Stop(5, line_file_place::kCreateFile), run.standard_output);
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "nowhere"));
  }
}

}  // namespace
}  // namespace tallymoor
