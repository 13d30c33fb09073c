// signal_test.cc: a termination request in the middle of a run is noted,
// the run still files every report whole, and then ends as a user break
// (255, or the number of a failure after it);
// one that comes while the run waits for a lock ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

namespace fs = std::filesystem;

void SignalDuringFiling(const std::string& tail, int want_status,
                        const std::string& want_output) {
  TempDir root;
  std::string fbb = root / "fbb";
  fs::create_directory(fbb);
  std::string report_path = root / "report.txt";
  std::string filed;
  {
    std::ofstream out(report_path, std::ios::binary);
    for (int i = 0; i < 60000; ++i) {
      std::string report = "GO_HIGHSCORE : SCORES.SC report " +
                           std::to_string(i) + "\r\n" + std::string(200, 'x') +
                           "\r\nSTOP_HIGHSCORE\r\n";
      out << report << "outside\r\n";
      filed += report;
    }
    out << tail;
  }
  std::string score_path = fbb + "/SCORES.SC";
  StartedRun run(root, report_path, fbb);
  ASSERT_TRUE(run.Started());
  // Once filing is under way, ask the run to end.
  ASSERT_TRUE(run.Wrote(score_path)) << "the run filed nothing";
  std::error_code ignored;
  std::uintmax_t size_at_signal = fs::file_size(score_path, ignored);
  run.Send(SIGTERM);
  int status = run.EndsWithin(kRunDeadline);

  ASSERT_LT(size_at_signal, filed.size()) << "the run ended before the signal";
  EXPECT_EQ(want_status, status);
  EXPECT_EQ(want_output, run.Output());
  EXPECT_EQ("^C\r\n", run.Console());
  std::string score = ReadBytes(score_path);
  EXPECT_EQ(filed.size(), score.size());
  EXPECT_TRUE(score == filed) << "a report was torn or lost";
}

// A termination request during a long run over a regular report file: the
// run files every report, then ends with ^C. With nothing after the reports
// the status is 255, which says that all was filed; a STOP line outside a
// report after them stops the run, and the stop keeps its own number and
// line, so that the break does not hide the failure.
TEST(TerminationRequest, RunCompletesAndEndsWith255OrTheFailuresNumber) {
  struct Case {
    const char* why;
    std::string tail;
    int status;
    std::string output;
  } cases[] = {
      {"all filed, then the break", "", 255, ""},
      {"a failure after the break", "STOP_HIGHSCORE\r\n", 103,
       "Runtime error 103 at 0001:00D0.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SignalDuringFiling(c.tail, c.status, c.output);
  }
}

// A run waiting for another run's lock on a score file may wait for ever:
// a termination request ends the wait, and the run, within a second. The
// report before it stays whole; the locked file is left as it was.
TEST(TerminationRequest, RunWaitingForALockEndsWithinASecond) {
  TempDir root;
  std::string score_path = root / "SCORES.SC";
  WriteBytes(score_path, "old\r\n");
  std::string first =
      "GO_HIGHSCORE : FIRST.SC\r\nscore 1\r\nSTOP_HIGHSCORE\r\n";
  WriteBytes(
      root / "report.txt",
      first + "GO_HIGHSCORE : SCORES.SC\r\nscore 7\r\nSTOP_HIGHSCORE\r\n");
  int held = open(score_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));

  TempDir scratch;
  const auto within_a_second = WithinASecond(scratch);
  StartedRun run(root, root / "report.txt", root.path());
  ASSERT_TRUE(run.Started());
  pid_t waiter = LockWaiter(score_path);
  if (waiter == run.Pid()) run.Send(SIGTERM);
  int status = run.EndsWithin(within_a_second);
  close(held);
  ASSERT_EQ(run.Pid(), waiter) << "did not wait for the lock";
  EXPECT_EQ(254, status) << "still waiting " << within_a_second.count()
                         << " ms after the request";
  if (status < 0) status = run.EndsWithin(kRunDeadline);

  // Cut short, the report is not filed in full: a line and 254, not 255.
  EXPECT_EQ(254, status);
  EXPECT_EQ("Runtime error 254 at 0001:0040.\r\n", run.Output());
  EXPECT_EQ("^C\r\n", run.Console());
  EXPECT_EQ("old\r\n", ReadBytes(score_path));
  EXPECT_EQ(first, ReadBytes(root / "FIRST.SC"));
}

}  // namespace
}  // namespace tallymoor
