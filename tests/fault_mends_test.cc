// fault_mends_test.cc: the program at the edges where a run once lost,
// hid or doubled data: paths longer than the system's plain limits, a disk
// file at its size limit, file operations that fail where they seldom do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fake_files.h"
#include "fake_run.h"
#include "filing/filing_places.h"
#include "program_texts.h"
#include "run_program.h"
#include "started_run.h"
#include "textfile/line_file_places.h"

namespace tallymoor {
namespace {

using FileMap = std::map<std::string, std::string>;

// A directory `depth` levels of 50-character names below `root`, made.
std::string DeepDirectory(const std::string& root, int depth) {
  std::string path = root;
  for (int level = 0; level < depth; ++level) {
    path += "/" + std::string(49, static_cast<char>('a' + level)) + "d";
  }
  std::filesystem::create_directories(path);
  return path;
}

// Both programs take paths past Windows' plain 260 characters.
TEST(ProgramLimits, LongPathsAreFiled) {
  TempDir root;
  std::string fbb = DeepDirectory(root / "fbb", 6);
  std::string report = DeepDirectory(root / "in", 6) + "/report.txt";
  ASSERT_GT(fbb.size(), 300u);
  ASSERT_GT(report.size(), 300u);
  WriteBytes(fbb + "/OLD.SC", "old\r\n\x1a");
  const std::string old_report =
      "GO_HIGHSCORE : OLD.SC\r\nPA3ABC 7\r\nSTOP_HIGHSCORE\r\n";
  WriteBytes(report, kOneReport + old_report);

  ProgramRun run = RunProgram({report}, {"FBB=" + fbb});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.standard_output);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(
      (FileMap{{"OLD.SC", "old\r\n" + old_report}, {"TETRIS.SC", kOneReport}}),
      DirectoryFiles(fbb));
}

// A write refused at the file-size limit is a disk without room: 101, and
// the report it tore is cut off again. SIGXFSZ is ignored for the run, as
// a shell does with `trap '' XFSZ`, since it would end wine itself.
TEST(ProgramLimits, FileSizeLimitStopsWith101) {
  TempDir root;
  std::string big = "GO_HIGHSCORE : BIG.SC\r\n";
  for (int line = 0; line < 100; ++line) big += std::string(200, 'x') + "\r\n";
  big += "STOP_HIGHSCORE\r\n";
  WriteBytes(root / "report.txt", kOneReport + big);
  ProgramRun run = RunProgram({root / "report.txt"}, {"FBB=" + root.path()},
                              {"sh", "-c", "trap '' XFSZ; exec \"$@\"", "sh",
                               "prlimit", "--fsize=8192"});
  EXPECT_EQ(101, run.exit_status);
  EXPECT_TRUE(run.standard_output.starts_with("Runtime error 101 at "))
      << run.standard_output;
  EXPECT_EQ(kOneReport, ReadBytes(root / "TETRIS.SC"));
  EXPECT_EQ("", ReadBytes(root / "BIG.SC"));
}

// The Linux program ignores SIGXFSZ itself: the limit stops the run with
// 101 rather than killing it in the middle of a report.
TEST(PosixLimits, FileSizeLimitNeverKillsTheRun) {
  TempDir root;
  WriteBytes(root / "BIG.SC", "old\r\n");
  std::string big = "GO_HIGHSCORE : BIG.SC\r\n";
  for (int line = 0; line < 100; ++line) big += std::string(200, 'x') + "\r\n";
  WriteBytes(root / "report.txt", big);
  ProgramRun run = RunProgram({root / "report.txt"}, {"FBB=" + root.path()},
                              {"prlimit", "--fsize=8192"});
  EXPECT_EQ(101, run.exit_status);
  EXPECT_TRUE(ReadBytes(root / "BIG.SC") == "old\r\n") << "not cut back";
}

// A path past PATH_MAX (4096 bytes) made of "./" steps: the system cannot
// take it, so the run stops with 3 rather than take it for a missing file.
std::string Overlong(const std::string& name) {
  std::string path;
  while (path.size() < 4226) path += "./";
  return path + name;
}

TEST(PosixLimits, OverlongPathsStopWith3) {
  struct Case {
    const char* why;
    std::string report;
    std::string fbb;
  } cases[] = {
      {"the report file", Overlong("report.txt"), "fbb"},
      {"FBB's directory, and so the score file", "report.txt", Overlong("fbb")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir root;
    std::filesystem::create_directory(root / "fbb");
    WriteBytes(root / "report.txt", kOneReport);
    ProgramRun run = RunProgram({c.report}, {"FBB=" + c.fbb}, {}, root.path());
    EXPECT_EQ(3, run.exit_status);
    EXPECT_EQ(RuntimeErrorMessage(3, line_file_place::kFileExists),
              run.standard_output);
    EXPECT_EQ(FileMap{}, DirectoryFiles(root / "fbb"));
  }
}

// Two failures that would hide or double data if the run went on: a cut
// at the Ctrl-Z that fails would leave the report behind it, where every
// reader that stops at the end of the text misses it; a listing that fails
// leaves unknown whether the name is there in other case, and a file
// created now could stand beside it. Each stops the run, nothing written.
TEST(FaultMends, FailuresThatWouldHideDataStopTheRun) {
  struct Case {
    const char* why;
    std::string score_name;  ///< in FBB's directory, before the run
    std::string score_bytes;
    FileOp failing;
    int error;
    const IoPlace& place;
  } cases[] = {
      {"a failed cut at the Ctrl-Z", "TETRIS.SC", "OLD\r\n\x1a",
       FileOp::kTruncate, 160, line_file_place::kCutAtTextEnd},
      {"a failed read of the last 128 bytes", "TETRIS.SC", "z\r\n\x1a\x1a",
       FileOp::kReadAt, 161, line_file_place::kReadTail},
      {"a failed listing for a name not found as given", "tetris.sc", "old\r\n",
       FileOp::kList, 4, filing_place::kListDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.entries["/fbb"].directory = true;
    files.entries["/fbb/" + c.score_name].bytes = c.score_bytes;
    files.entries["/report.txt"].bytes = kOneReport;
    files.fail_op = c.failing;
    files.fail_error = c.error;
    FakeRun run = RunInChild(files, "/report.txt", "/fbb");
    EXPECT_EQ(c.error, run.status);
    EXPECT_EQ(RuntimeErrorMessage(c.error, c.place), run.standard_output);
    EXPECT_EQ((FileMap{{"/fbb", ""},
                       {"/fbb/" + c.score_name, c.score_bytes},
                       {"/report.txt", kOneReport}}),
              run.files);
  }
}

// FBB's directory cannot be read (mode 0333: names can be looked up and
// made, not listed), so it is unknown whether a name in other case is
// there: the run stops rather than make a second file beside it. The lock
// taken for the listing is the first to need the directory read.
TEST(PosixLimits, UnreadableDirectoryStopsBeforeAnyCreation) {
  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  WriteBytes(fbb + "/tetris.sc", "old\r\n");
  WriteBytes(root / "report.txt", kOneReport);
  // Root reads every directory; an unprivileged user does not.
  std::vector<std::string> command = ProgramAsNobody(root.path());
  command.push_back(root / "report.txt");
  ASSERT_EQ(0, chmod(fbb.c_str(), 0333));
  ProgramRun run = RunCommand(command, {"FBB=" + fbb});
  ASSERT_EQ(0, chmod(fbb.c_str(), 0755));
  EXPECT_EQ(5, run.exit_status);
  EXPECT_EQ(RuntimeErrorMessage(5, filing_place::kLockDirectory),
            run.standard_output);
  EXPECT_EQ((FileMap{{"tetris.sc", "old\r\n"}}), DirectoryFiles(fbb));
}

// Two runs creating one new score file at the same instant, one spelling
// it new.sc and the other NEW.SC: each must find the other's file or make
// the only one. FIFOs hold both runs back until their GO lines are sent
// together, so that the two creations meet.
TEST(PosixRaces, CaseVariantsCreatedAtOnceMakeOneFile) {
  constexpr int kPairs = 300;
  const std::string spellings[2] = {"new.sc", "NEW.SC"};
  int split = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    TempDir root;
    std::string fbb = root / "fbb";
    std::filesystem::create_directory(fbb);
    std::string reports[2];
    std::string fifos[2];
    ProgramRun runs[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      reports[i] = "GO_HIGHSCORE : " + spellings[i] + "\r\nrun " +
                   std::to_string(i) + "\r\nSTOP_HIGHSCORE\r\n";
      fifos[i] = root / ("report" + std::to_string(i));
      ASSERT_EQ(0, mkfifo(fifos[i].c_str(), 0600));
      threads.emplace_back(
          [&, i] { runs[i] = RunProgram({fifos[i]}, {"FBB=" + fbb}); });
    }
    int writers[2];
    for (int i = 0; i < 2; ++i) writers[i] = OpenFifoWriter(fifos[i]);
    for (int i = 0; i < 2; ++i) {
      if (writers[i] < 0) continue;
      EXPECT_EQ(static_cast<ssize_t>(reports[i].size()),
                write(writers[i], reports[i].data(), reports[i].size()));
    }
    for (int fd : writers) {
      if (fd >= 0) close(fd);
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(writers[0] >= 0 && writers[1] >= 0)
        << "a run never opened its report";

    FileMap files = DirectoryFiles(fbb);
    for (const ProgramRun& run : runs) EXPECT_EQ(0, run.exit_status);
    if (files.size() != 1) {
      ++split;
      continue;
    }
    const std::string& both = files.begin()->second;
    EXPECT_TRUE(both == reports[0] + reports[1] ||
                both == reports[1] + reports[0])
        << both;
  }
  EXPECT_EQ(0, split) << "pairs of " << kPairs << " that made two files";
}

// A report whose GO line names its own report file: what the run appends
// must not be read again as new reports, or the run would go on until the
// disk is full. When the file ends in a Ctrl-Z and more bytes, the cut at
// the Ctrl-Z shrinks it and the copy is written from there on, where the
// reader has not read yet: the reader must stop where the copy began.
TEST(ProgramSelfNaming, ReportFiledIntoItselfOnceAfterTheCut) {
  std::string text = "GO_HIGHSCORE : R\r\n";
  for (int i = 0; i < 10; ++i) text += "line000" + std::to_string(i) + "\r\n";
  text += "STOP_HIGHSCORE\r\n";
  ASSERT_EQ(134u, text.size());
  const std::string tails[] = {"", "\x1a", "\x1a" + std::string(17, 'J'),
                               "\x1a" + std::string(100, 'J')};
  for (const std::string& tail : tails) {
    SCOPED_TRACE(testing::PrintToString(tail));
    TempDir root;
    WriteBytes(root / "R", text + tail);
    // Should the run not end by itself, it is killed: a break would only
    // be noted.
    ProgramRun run = RunProgram({root / "R"}, {"FBB=" + root.path()},
                                {"timeout", "-s", "KILL", "10"});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ("", run.standard_output);
    EXPECT_EQ(text + text, ReadBytes(root / "R"));
  }
}

}  // namespace
}  // namespace tallymoor
