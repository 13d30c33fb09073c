// failure_answers_test.cc: failures that each get their own answer rather
// than a success, an abort or a number that names another fault: a report
// file the run cannot reach, a full heap, a name with control bytes, and a
// file whose kind the system cannot tell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dos_memory_places.h"
#include "fake_files.h"
#include "fake_run.h"
#include "filing/filing_places.h"
#include "program_texts.h"
#include "run_program.h"
#include "textfile/line_file_places.h"

namespace tallymoor {
namespace {

namespace fs = std::filesystem;
using FileMap = std::map<std::string, std::string>;

const std::string kRunAsNobody[] = {"setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups", "--"};

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

struct ReachCase {
  const char* why;
  std::string report;  ///< under the test's folder
  int status;
  std::optional<IoPlace> place;
};

// Run as user nobody: a report file in a root-owned directory of mode 0700
// cannot be reached, which is a failure with its number; a report file
// that is not there, or behind a part that is no directory, is none.
TEST(PosixAnswers, UnreachableReportFileStopsWithItsNumber) {
  // Only root can become another user; CI must run the case.
  if (geteuid() != 0) {
    if (UnderCi()) FAIL() << "running as user nobody needs root";
    GTEST_SKIP() << "running as user nobody needs root";
  }
  TempDir root;
  // What nobody runs and reads lies in the test's own folder: the checkout
  // may be under a directory nobody cannot enter.
  ASSERT_EQ(0, chmod(root.path().c_str(), 0755));
  fs::copy_file(ProgramCommand(), root / "tallymoor");
  fs::create_directory(root / "fbb");
  fs::create_directory(root / "locked");
  WriteBytes(root / "locked/report.txt", kOneReport);
  WriteBytes(root / "plain.txt", kOneReport);
  ASSERT_EQ(0, chmod((root / "locked").c_str(), 0700));
  const ReachCase cases[] = {
      {"a directory of mode 0700: access denied", "locked/report.txt", 5,
       line_file_place::kFileExists},
      {"no such file: no failure", "missing.txt", 0},
      {"a part of the path that is a file: no such file either",
       "plain.txt/report.txt", 0},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> command(std::begin(kRunAsNobody),
                                     std::end(kRunAsNobody));
    command.push_back(root / "tallymoor");
    command.push_back(root / c.report);
    ProgramRun run = RunCommand(command, {"FBB=" + root / "fbb"});
    EXPECT_EQ(c.status, run.exit_status);
    EXPECT_EQ(c.place ? RuntimeErrorMessage(c.status, *c.place) : "",
              run.standard_output);
    EXPECT_EQ("", run.console);
    EXPECT_EQ(FileMap{}, DirectoryFiles(root / "fbb"));
  }
}

struct SearchCase {
  const char* why;
  std::string failing_path;  ///< whose existence test fails
  int error;
  int status;
  std::optional<IoPlace> place;
  FileMap after;  ///< FBB's score files once the run is over
};

// The report file's existence test fails only where the system answered
// nothing; a score file's failed test is taken for a missing file, which
// is then created, or its creation fails with a number of its own.
TEST(FailureAnswers, FailedSearchStopsForTheReportFileOnly) {
  const SearchCase cases[] = {
      {"the report file's drive is not ready", "/report.txt", 152, 152,
       line_file_place::kFileExists},
      {"the report file cannot be reached", "/report.txt", 5, 5,
       line_file_place::kFileExists},
      {"a score file's failed test: the file is created",
       "/fbb/TETRIS.SC",
       162,
       0,
       std::nullopt,
       {{"/fbb/TETRIS.SC", kOneReport}}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.entries["/fbb"].directory = true;
    files.entries["/report.txt"].bytes = kOneReport;
    files.exists_errors[c.failing_path] = c.error;
    FakeRun run = RunInChild(files, "/report.txt", "/fbb");
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.place ? RuntimeErrorMessage(c.status, *c.place) : "",
              run.standard_output);
    FileMap expected = c.after;
    expected["/fbb"] = "";
    expected["/report.txt"] = kOneReport;
    EXPECT_EQ(expected, run.files);
  }
}

struct NameCase {
  const char* why;
  std::string report;
  int status;
  FileMap after;  ///< FBB's score files, by name
};

std::string ReportTo(const std::string& name) {
  return "GO_HIGHSCORE : " + name + "\r\nscore 42\r\nSTOP_HIGHSCORE\r\n";
}

// DOS and Windows cannot hold a control character in a name, so no
// platform makes such a file; a NUL ends the name before any check.
TEST(FailureAnswers, NameWithControlCharactersIsRefused) {
  const NameCase cases[] = {
      {"an LF-only report is one line, with two LFs in its name",
       "GO_HIGHSCORE : SC\nA 1\nSTOP_HIGHSCORE\n", 5},
      {"byte 1", ReportTo("A\x01.SC"), 5},
      {"a tab", ReportTo("A\t.SC"), 5},
      {"escape",
       ReportTo("\x1b"
                "A.SC"),
       5},
      {"byte 31, the last below the blank", ReportTo("A.S\x1f"), 5},
      {"byte 127", ReportTo("A.SC\x7f"), 5},
      {"the blank and bytes above 127 are no control characters",
       ReportTo("A \x80\xff.SC"),
       0,
       {{"A \x80\xff.SC", ReportTo("A \x80\xff.SC")}}},
      {"a control character after the NUL is not part of the name",
       ReportTo(std::string("A.SC\0\x01", 6)),
       0,
       {{"A.SC", ReportTo(std::string("A.SC\0\x01", 6))}}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.entries["/fbb"].directory = true;
    files.entries["/report.txt"].bytes = c.report;
    FakeRun run = RunInChild(files, "/report.txt", "/fbb");
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.status == 0 ? ""
                            : RuntimeErrorMessage(
                                  c.status, filing_place::kScoreNameRefused),
              run.standard_output);
    FileMap expected = {{"/fbb", ""}, {"/report.txt", c.report}};
    for (const auto& [name, bytes] : c.after) expected["/fbb/" + name] = bytes;
    EXPECT_EQ(expected, run.files);
  }
}

struct KindCase {
  const char* why;
  std::string failing_path;  ///< whose kind the system cannot tell
  const IoPlace& place;
};

// A failed question of the kind right after an open is an I/O failure with
// its own number, never taken for a device (or for a disk file).
TEST(FailureAnswers, FileOfUnknownKindStopsWithTheFailure) {
  const KindCase cases[] = {
      {"a score file", "/fbb/TETRIS.SC", line_file_place::kScoreFileKind},
      {"the report file", "/report.txt", line_file_place::kReportFileKind},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.entries["/fbb"].directory = true;
    files.entries["/report.txt"].bytes = kOneReport;
    files.entries["/fbb/TETRIS.SC"].bytes = "OLD\r\n\x1a";
    files.entries[c.failing_path].kind_error = 162;
    FakeRun run = RunInChild(files, "/report.txt", "/fbb");
    EXPECT_EQ(162, run.status);
    EXPECT_EQ(RuntimeErrorMessage(162, c.place), run.standard_output);
    EXPECT_EQ((FileMap{{"/fbb", ""},
                       {"/fbb/TETRIS.SC", "OLD\r\n\x1a"},
                       {"/report.txt", kOneReport}}),
              run.files);
  }
}

// Makes `count` empty files with long names in `dir`, so that a listing of
// it needs megabytes.
void FillDirectory(const std::string& dir, int count) {
  const std::string stem = dir + "/" + std::string(100, 'n') + ".";
  for (int i = 0; i < count; ++i) {
    std::string path = stem + std::to_string(i);
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
  }
}

ProgramRun RunWithAddressSpace(long kib, const std::string& report,
                               const std::string& fbb) {
  return RunProgram({report}, {"FBB=" + fbb},
                    {"prlimit", "--as=" + std::to_string(kib * 1024), "--"});
}

// With an address space too small for the listing of a large FBB directory,
// a report that names a new score file stops with 8 at the place of a full
// heap, the reports before it filed whole. The space is what a run with a
// small directory needs, found by halving, and half a MiB more.
TEST(PosixAnswers, FullHeapStopsWith8) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's runtime needs an address space of terabytes";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "a sanitizer's runtime needs an address space of terabytes";
#endif
#endif
  const std::string report =
      "GO_HIGHSCORE : A.SC\r\nfirst\r\nSTOP_HIGHSCORE\r\n" + ReportTo("NEW.SC");
  TempDir small;
  fs::create_directory(small / "fbb");
  WriteBytes(small / "fbb/A.SC", "old\r\n");
  WriteBytes(small / "report.txt", report);
  long low = 64, high = 256 * 1024;  // KiB: too little, and enough
  ASSERT_EQ(0, RunWithAddressSpace(high, small / "report.txt", small / "fbb")
                   .exit_status);
  while (high - low > 16) {
    long middle = (low + high) / 2;
    fs::remove(small / "fbb/NEW.SC");
    WriteBytes(small / "fbb/A.SC", "old\r\n");
    ProgramRun run =
        RunWithAddressSpace(middle, small / "report.txt", small / "fbb");
    (run.exit_status == 0 ? high : low) = middle;
  }

  TempDir large;
  fs::create_directory(large / "fbb");
  FillDirectory(large / "fbb", 20001);
  WriteBytes(large / "fbb/A.SC", "old\r\n");
  WriteBytes(large / "report.txt", report);
  ProgramRun run =
      RunWithAddressSpace(high + 512, large / "report.txt", large / "fbb");
  EXPECT_EQ(8, run.exit_status) << "at " << high + 512 << " KiB";
  EXPECT_EQ(RuntimeErrorMessage(8, dos_memory_place::kOutOfMemory),
            run.standard_output);
  EXPECT_EQ("", run.console);
  EXPECT_EQ("old\r\nGO_HIGHSCORE : A.SC\r\nfirst\r\nSTOP_HIGHSCORE\r\n",
            ReadBytes(large / "fbb/A.SC"));
  EXPECT_FALSE(fs::exists(large / "fbb/NEW.SC"));
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(large / "fbb")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(20002u, entries);
}

}  // namespace
}  // namespace tallymoor
