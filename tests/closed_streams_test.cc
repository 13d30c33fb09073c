// closed_streams_test.cc: the program started with some of standard input,
// output and error closed, as daemons and `>&- 2>&-` start programs. A
// file the run opens would take the lowest free descriptor; no message of
// the run may ever land in the report file or a score file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "program_texts.h"
#include "run_program.h"
#include "started_run.h"
#include "textfile/io_stop.h"
#include "textfile/line_file_places.h"

namespace tallymoor {
namespace {

using FileMap = std::map<std::string, std::string>;

// Each of the three alone, each pair, and all three.
const std::vector<int> kClosedSets[] = {{0},    {1},    {2},      {0, 1},
                                        {0, 2}, {1, 2}, {0, 1, 2}};

const std::string kOld = Report("SCORES.SC", "old");

struct ClosedStreamsCase {
  std::string report;
  FileMap after;  ///< FBB's directory after the run; SCORES.SC
                  ///< holds kOld before it
  int status;
  std::string output;   ///< on standard output, where it is open
  std::string console;  ///< on standard error, where it is open
  /// What starts the closing shell, for the run's SCORES.SC.
  std::vector<std::string> (*wrapper)(const std::string& score_path);
  /// Another process locks SCORES.SC meanwhile, and the run gets SIGTERM
  /// once it waits for that lock.
  bool break_in_lock_wait = false;
  std::vector<std::string> environment = {};  ///< besides FBB
};

// Runs the case once for every set of closed descriptors: a shell closes
// them and becomes the program.
void RunWithStreamsClosed(const ClosedStreamsCase& c) {
  for (const std::vector<int>& closed : kClosedSets) {
    std::string redirects;
    bool output_open = true, console_open = true;
    for (int fd : closed) {
      redirects += " " + std::to_string(fd) + ">&-";
      if (fd == 1) output_open = false;
      if (fd == 2) console_open = false;
    }
    SCOPED_TRACE("closed:" + redirects);
    TempDir root;
    std::string fbb = root / "fbb";
    std::filesystem::create_directory(fbb);
    WriteBytes(fbb + "/SCORES.SC", kOld);
    WriteBytes(root / "report.txt", c.report);
    int held = -1;
    if (c.break_in_lock_wait) {
      held = open((fbb + "/SCORES.SC").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(held, 0);
      ASSERT_EQ(0, flock(held, LOCK_EX));
    }
    std::vector<std::string> prefix = c.wrapper(fbb + "/SCORES.SC");
    prefix.insert(prefix.end(),
                  {"/bin/sh", "-c", "exec \"$@\"" + redirects, "sh"});
    std::vector<std::string> environment = c.environment;
    environment.push_back("FBB=" + fbb);
    ProgramRun run;
    std::thread runner(
        [&] { run = RunProgram({root / "report.txt"}, environment, prefix); });
    pid_t waiter = -1;
    if (c.break_in_lock_wait) {
      waiter = LockWaiter(fbb + "/SCORES.SC");
      if (waiter > 0) kill(waiter, SIGTERM);
    }
    runner.join();
    if (held >= 0) close(held);
    if (c.break_in_lock_wait) {
      EXPECT_GT(waiter, 0) << "no wait for the lock";
    }

    EXPECT_EQ(c.status, run.exit_status);
    EXPECT_EQ(output_open ? c.output : "", run.standard_output);
    EXPECT_EQ(console_open ? c.console : "", run.console);
    EXPECT_EQ(c.after, DirectoryFiles(fbb));
    EXPECT_EQ(c.report, ReadBytes(root / "report.txt"));
  }
}

// Should a run not end by itself, it is killed.
std::vector<std::string> KillGuard(const std::string&) {
  return {"timeout", "-s", "KILL", "20"};
}

TEST(PosixClosedStreams, OrdinaryRunFilesAsWithThemOpen) {
  // The second report creates its file, under the directory's lock.
  std::string report = Report("SCORES.SC", "new") + Report("NEW.SC", "first");
  RunWithStreamsClosed({report,
                        {{"SCORES.SC", kOld + Report("SCORES.SC", "new")},
                         {"NEW.SC", Report("NEW.SC", "first")}},
                        0,
                        "",
                        "",
                        KillGuard});
}

// The `^C` of a break that ends the wait for another run's lock goes to
// the console, here standard error, and the line of the stop it makes to
// standard output: never into a score file, not even the one whose lock
// the other process holds.
TEST(PosixClosedStreams, BreakDuringALockWaitWritesIntoNoFile) {
  std::string first = Report("FIRST.SC", "filed");
  RunWithStreamsClosed({first + Report("SCORES.SC", "waits"),
                        {{"SCORES.SC", kOld}, {"FIRST.SC", first}},
                        254,
                        "Runtime error 254 at 0001:0040.\r\n",
                        "^C\r\n",
                        KillGuard,
                        true});
}

// The second write to the score file fails with an I/O error: the report
// it was writing is cut off again, and the runtime error goes to standard
// output, never into the score file.
TEST(PosixClosedStreams, FailedWriteMessageWritesIntoNoFile) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here (missing, or ptrace refused)";
  }
  auto wrapper = [](const std::string& score_path) {
    std::vector<std::string> words = KillGuard(score_path);
    words.insert(words.end(),
                 {"strace", "-f", "-qq", "-o", "/dev/null", "-P", score_path,
                  "-e", "trace=write", "-e", "inject=write:error=EIO:when=2"});
    return words;
  };
  std::string first = Report("SCORES.SC", "first");
  RunWithStreamsClosed(
      {first + Report("SCORES.SC", "second"),
       {{"SCORES.SC", kOld + first}},
       160,
       RuntimeErrorMessage(160, line_file_place::kCloseFileWrite),
       "",
       wrapper,
       false,
       // The sanitizer build's leak check cannot work under ptrace.
       {"ASAN_OPTIONS=detect_leaks=0"}});
}

// Five descriptors are enough for a run filing into a score file that is
// there: the three standard streams, the report file and the score file.
// Whichever of the three is closed, the stand-in the run opens for it must
// be the only one, or the score file finds no descriptor free.
TEST(DescriptorLimit, FiveAreEnoughWithAnyStandardStreamClosed) {
  const std::string report = Report("SCORES.SC", "new") + "after\r\n";
  // The shell closes the stream for itself before it lowers the limit
  // (under the limit it cannot copy the stream away to close it), then
  // becomes the program.
  for (const char* closed :
       {"", "exec 0>&- && ", "exec 1>&- && ", "exec 2>&- && "}) {
    SCOPED_TRACE(std::string("closed:") + closed);
    TempDir root;
    std::string fbb = root / "fbb";
    std::filesystem::create_directory(fbb);
    WriteBytes(fbb + "/SCORES.SC", kOld);
    WriteBytes(root / "report.txt", report);
    ProgramRun run =
        RunProgram({root / "report.txt"}, {"FBB=" + fbb},
                   {"/bin/sh", "-c",
                    std::string(closed) + "ulimit -n 5 && exec \"$@\"", "sh"});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ("", run.standard_output);
    EXPECT_EQ("", run.console);
    EXPECT_EQ((FileMap{{"SCORES.SC", kOld + Report("SCORES.SC", "new")}}),
              DirectoryFiles(fbb));
  }
}

}  // namespace
}  // namespace tallymoor
