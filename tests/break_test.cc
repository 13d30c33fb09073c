// break_test.cc: user breaks against the running program: a signal ignored
// when the run starts stays ignored, a break ends a wait that another
// process could make endless (a lock it holds, a FIFO it never writes), and
// it ends a run whose input never ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

using namespace std::chrono_literals;

// Writes all of `bytes` to a FIFO's writing end. A run that stopped
// reading makes the write fail (EPIPE) rather than end the test, which
// has SIGPIPE ignored meanwhile (`PipeSignalIgnored`).
void Feed(int fifo, const std::string& bytes) {
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
            write(fifo, bytes.data(), bytes.size()))
      << "the run stopped reading its report: " << std::strerror(errno);
}

// SIGPIPE ignored for as long as it lives, then as it was before.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() { before_ = std::signal(SIGPIPE, SIG_IGN); }
  ~PipeSignalIgnored() { std::signal(SIGPIPE, before_); }
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  void (*before_)(int);
};

const std::string kReportA =
    "GO_HIGHSCORE : A.SC\r\nscore 1\r\nSTOP_HIGHSCORE\r\n";

TEST(IgnoredSignal, StaysIgnoredForTheWholeRun) {
  PipeSignalIgnored while_feeding;
  TempDir root;
  std::string fifo_path = root / "report";
  ASSERT_EQ(0, mkfifo(fifo_path.c_str(), 0600));
  StartedRun run(root, fifo_path, root.path(), {SIGHUP, SIGINT});
  ASSERT_TRUE(run.Started());
  int fifo = run.FifoWriter(fifo_path);
  ASSERT_GE(fifo, 0) << "the run never opened its report";
  Feed(fifo, "GO_HIGHSCORE : A.SC\r\n");
  bool waits = run.Sleeps();
  // A signal caught instead would end the wait at once, whatever comes
  // after it.
  run.Send(SIGHUP);
  run.Send(SIGINT);
  Feed(fifo, "score 1\r\nSTOP_HIGHSCORE\r\n");
  close(fifo);
  ASSERT_TRUE(waits) << "the run did not wait for more input";

  EXPECT_EQ(0, run.EndsWithin(kRunDeadline));
  EXPECT_EQ("", run.Output());
  EXPECT_EQ("", run.Console());
  EXPECT_EQ(kReportA, ReadBytes(root / "A.SC"));
}

// A break that cuts a run short leaves a report unfiled, so the run ends
// like a failure: 254 and its line, never 255, which says all was filed.
std::string CutShortAt(const char* location) {
  return "Runtime error 254 at " + std::string(location) + ".\r\n";
}

// A FIFO report file whose writer has gone quiet: a break while the run
// waits for more ends it within a second. The report filed before stays
// whole; the one it was copying is cut off its score file again.
TEST(BreakWhileWaiting, ForFifoInputEndsTheRunWithinASecond) {
  TempDir scratch;
  const auto within_a_second = WithinASecond(scratch);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir root;
    std::string fifo_path = root / "report";
    ASSERT_EQ(0, mkfifo(fifo_path.c_str(), 0600));
    WriteBytes(root / "B.SC", "old\r\n\x1a");
    StartedRun run(root, fifo_path, root.path());
    ASSERT_TRUE(run.Started());
    int fifo = run.FifoWriter(fifo_path);
    ASSERT_GE(fifo, 0) << "the run never opened its report";
    Feed(fifo, kReportA + std::string(300, 'x') +
                   "\r\nGO_HIGHSCORE : B.SC\r\nscore 2\r\n");
    bool waits = run.Sleeps();
    if (waits) run.Send(signal);
    int status = run.EndsWithin(within_a_second);
    close(fifo);
    ASSERT_TRUE(waits) << "did not wait for input";

    EXPECT_EQ(254, status) << "still running " << within_a_second.count()
                           << " ms after the break";
    EXPECT_EQ(CutShortAt("0001:0080"), run.Output());
    EXPECT_EQ("^C\r\n", run.Console());
    EXPECT_EQ(kReportA, ReadBytes(root / "A.SC"));
    EXPECT_EQ("old\r\n", ReadBytes(root / "B.SC"));
  }
}

// A FIFO no writer has opened yet: the open itself waits.
TEST(BreakWhileWaiting, ForAFifoWriterEndsTheRunWithinASecond) {
  TempDir root;
  std::string fifo_path = root / "report";
  ASSERT_EQ(0, mkfifo(fifo_path.c_str(), 0600));
  const auto within_a_second = WithinASecond(root);
  StartedRun run(root, fifo_path, root.path());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.Sleeps()) << "did not wait for a writer";
  run.Send(SIGINT);

  EXPECT_EQ(254, run.EndsWithin(within_a_second))
      << "still running " << within_a_second.count() << " ms after the break";
  EXPECT_EQ(CutShortAt("0001:0010"), run.Output());
  EXPECT_EQ("^C\r\n", run.Console());
}

// Writes `head` into a FIFO, then `body` again and again, as fast as the
// run reads, until the run has gone and the write fails.
class EndlessWriter {
 public:
  EndlessWriter(const std::string& fifo_path, const std::string& head,
                const std::string& body)
      : thread_([=] { Feed(fifo_path, head, body); }) {}
  ~EndlessWriter() { thread_.join(); }
  EndlessWriter(const EndlessWriter&) = delete;
  EndlessWriter& operator=(const EndlessWriter&) = delete;

 private:
  static void Feed(const std::string& fifo_path, const std::string& head,
                   const std::string& body) {
    // A write after the run has gone fails with EPIPE instead of ending
    // the test.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    // Without a reader yet the open fails at once; a run that never came
    // is given up after a while.
    int fifo = -1;
    auto give_up = std::chrono::steady_clock::now() + 10s;
    while (fifo < 0 && std::chrono::steady_clock::now() < give_up) {
      fifo = open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fifo < 0) std::this_thread::sleep_for(5ms);
    }
    if (fifo < 0) return;
    fcntl(fifo, F_SETFL, 0);
    bool open = write(fifo, head.data(), head.size()) >= 0;
    while (open) open = write(fifo, body.data(), body.size()) > 0;
    close(fifo);
  }

  std::thread thread_;
};

// Input that is not a regular file may never end: /dev/zero, or a FIFO fed
// faster than the run reads it. A break ends such a run within a second,
// whatever it is doing: the reports filed before stay whole, the one it
// was copying is cut off its score file.
TEST(PosixBreakDuringEndlessInput, EndsTheRunWithinASecond) {
  const std::string old_b = "old\r\n\x1a";
  struct Case {
    const char* why;
    int signal;
    bool fifo;            ///< else /dev/zero
    std::string head;     ///< fed into the FIFO once, first
    std::string body;     ///< fed again and again after it
    bool whole_reports;   ///< A.SC holds some copies of the body, else none
    std::string a_after;  ///< else A.SC after the run, "" when none is made
    std::string b_after;  ///< B.SC after the run
  } cases[] = {
      {"/dev/zero: one endless line outside any report", SIGINT, false, "", "",
       false, "", old_b},
      {"a FIFO: a report whose lines never end", SIGTERM, true,
       kReportA + "GO_HIGHSCORE : B.SC\r\n", "score 2\r\n", false, kReportA,
       "old\r\n"},
      {"a FIFO: whole reports without end", SIGHUP, true, "", kReportA, true,
       "", old_b},
  };
  TempDir scratch;
  const auto within_a_second = WithinASecond(scratch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir root;
    std::string fbb = root / "fbb";
    std::filesystem::create_directory(fbb);
    WriteBytes(fbb + "/B.SC", old_b);
    std::string report_path = "/dev/zero";
    if (c.fifo) {
      report_path = root / "report";
      ASSERT_EQ(0, mkfifo(report_path.c_str(), 0600));
    }
    // Many bodies to a write keep the FIFO full: the run never waits.
    std::string bodies;
    while (c.fifo && bodies.size() < 64 * 1024) bodies += c.body;
    std::optional<EndlessWriter> writer;
    StartedRun run(root, report_path, fbb);
    ASSERT_TRUE(run.Started());
    if (c.fifo) writer.emplace(report_path, c.head, bodies);
    // Under way: the report open, and what it files first filed.
    ASSERT_TRUE(run.Holds(report_path)) << "the run never opened its report";
    if (c.whole_reports || !c.a_after.empty()) {
      ASSERT_TRUE(run.Wrote(fbb + "/A.SC")) << "the run filed nothing";
    }
    run.Send(c.signal);

    EXPECT_EQ(254, run.EndsWithin(within_a_second))
        << "still running " << within_a_second.count() << " ms after the break";
    // Cut short in the read of a line or in the test for the end after it.
    EXPECT_TRUE(run.Output() == CutShortAt("0001:00A0") ||
                run.Output() == CutShortAt("0001:0080"))
        << run.Output();
    EXPECT_EQ("^C\r\n", run.Console());
    EXPECT_EQ(c.b_after, ReadBytes(fbb + "/B.SC"));
    std::string a = std::filesystem::exists(fbb + "/A.SC")
                        ? ReadBytes(fbb + "/A.SC")
                        : std::string();
    if (c.whole_reports) {
      ASSERT_FALSE(a.empty()) << "nothing filed before the break";
      std::string whole;
      while (whole.size() < a.size()) whole += c.body;
      EXPECT_TRUE(a == whole) << "a report torn: " << a.size() << " bytes";
    } else {
      EXPECT_EQ(c.a_after, a);
    }
  }
}

// A break that comes before the run opens its report file: a regular
// report file is still filed whole, and then the run ends as a break.
// strace sends the break at the first call that names the report file.
TEST(BreakBeforeTheReportOpens, RegularReportIsStillFiledWhole) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here (missing, or ptrace refused)";
  }
  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  const std::string report =
      kReportA + "between\r\nGO_HIGHSCORE : B.SC\r\nscore 2\r\n";
  WriteBytes(root / "report.txt", report);
  ProgramRun run = RunProgram(
      {root / "report.txt"},
      // The sanitizer build's leak check cannot work under ptrace.
      {"FBB=" + fbb, "ASAN_OPTIONS=detect_leaks=0"},
      {"strace", "-f", "-qq", "-o", "/dev/null", "-P", root / "report.txt",
       "-e", "inject=all:signal=SIGINT:when=1"});

  EXPECT_EQ(255, run.exit_status);
  EXPECT_EQ("", run.standard_output);
  EXPECT_EQ("^C\r\n", run.console);
  EXPECT_EQ(
      (std::map<std::string, std::string>{
          {"A.SC", kReportA}, {"B.SC", "GO_HIGHSCORE : B.SC\r\nscore 2\r\n"}}),
      DirectoryFiles(fbb));
}

}  // namespace
}  // namespace tallymoor
