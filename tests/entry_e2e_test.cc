// entry_e2e_test.cc: the program's setup and argument messages, run as a
// process without a controlling terminal, so the console is standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_texts.h"
#include "run_program.h"

namespace tallymoor {
namespace {

// Starts the program with a chosen environment and argument list, then compares the exit status,
// console text and standard output, and in some tests the score file left behind. The fixture
// gives a test its own temporary folder with an empty fbb directory and a file holding one report.
// Filed() is true once anything lies in that directory, so it exposes a run that filed there when
// it should not have.
class ProgramEntry : public ::testing::Test {
 protected:
  ProgramEntry() {
    std::filesystem::create_directory(fbb());
    WriteBytes(report(), kOneReport);
  }
  std::string fbb() const { return tmp_ / "fbb"; }
  std::string report() const { return tmp_ / "report.txt"; }
  bool Filed() const { return !DirectoryFiles(fbb()).empty(); }

  TempDir tmp_;
};

// A refused run still exits with 0, so only the console text tells the two refusals apart. FBB is
// judged before the arguments: with both missing, the setup message appears.
TEST_F(ProgramEntry, ShowsWhyItCannotRun) {
  const std::string dir = fbb();
  const std::string file = report();
  struct Case {
    const char* why;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string console;
  } cases[] = {
      {"FBB missing, no arguments", {"PATH=/bin"}, {}, kSetupMessage},
      {"FBB missing: arguments not looked at", {}, {file}, kSetupMessage},
      {"FBB empty", {"FBB="}, {file}, kSetupMessage},
      {"fbb in small letters", {"fbb=" + dir}, {file}, kSetupMessage},
      {"a blank before the equals sign",
       {"FBB =" + dir},
       {file},
       kSetupMessage},
      {"no arguments", {"FBB=" + dir}, {}, kArgumentMessage},
      {"four arguments",
       {"FBB=" + dir},
       {file, "2", "3", "4"},
       kArgumentMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ProgramRun run = RunProgram(c.arguments, c.environment);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(c.console, run.console);
    EXPECT_EQ("", run.standard_output);
    // The rows with fbb= and with a blank before the equals sign carry the real directory, so a
    // run that accepted either spelling would leave a file here.
    EXPECT_FALSE(Filed());
  }
}

TEST_F(ProgramEntry, FilesSilentlyWithOneToThreeArguments) {
  const std::vector<std::vector<std::string>> argument_lists = {
      {report()}, {report(), "x"}, {report(), "x", "y"}};
  for (const auto& arguments : argument_lists) {
    SCOPED_TRACE(arguments.size());
    // Without this, the second run would add its report to the first one's file and the comparison
    // with a single report would fail. On the first pass there is nothing to remove, which is no
    // error.
    std::filesystem::remove(fbb() + "/TETRIS.SC");
    ProgramRun run = RunProgram(arguments, {"FBB=" + fbb()});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ("", run.console);
    EXPECT_EQ("", run.standard_output);
    EXPECT_EQ(kOneReport, ReadBytes(fbb() + "/TETRIS.SC"));
  }
}

// Not for the Windows program under wine: wine keeps only the last of two
// entries with one name, and a console has no locale to pick the square.
using PosixProgramEntry = ProgramEntry;

TEST_F(PosixProgramEntry, TakesTheFirstFbbEntryWhole) {
  // The directory's name is a single blank, given as a relative path, so the run has to start in
  // tmp_ to find it. Trimming the value or going on to the second entry would put the score file
  // elsewhere.
  std::filesystem::create_directory(tmp_ / " ");
  ProgramRun run =
      RunProgram({report()}, {"FBB= ", "FBB=" + fbb()}, {}, tmp_.path());
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(kOneReport, ReadBytes(tmp_ / " /TETRIS.SC"));
  EXPECT_FALSE(Filed());
}

TEST_F(PosixProgramEntry, WritesTheSquareInTheConsoleCharacterSet) {
  ProgramRun run = RunProgram({}, {"FBB=" + fbb(), "LC_ALL=en_US.CP437"});
  EXPECT_EQ(kBanner + "\xFE invalid number of parameters !\r\n", run.console);
  run = RunProgram({}, {"FBB=" + fbb(), "LANG=nl_NL.ISO-8859-1"});
  EXPECT_EQ(kBanner + "* invalid number of parameters !\r\n", run.console);
}

}  // namespace
}  // namespace tallymoor
