// held_lock_test.cc: a score file another program keeps locked for a while,
// with no break: the run waits for the lock, however many of its one-second
// ticks pass meanwhile, and then files the report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

TEST(PosixHeldLock, ScoreFileLockedForTwoSecondsIsWaitedForAndFiled) {
  TempDir root;
  const std::string score_path = root / "SCORES.SC";
  const std::string report =
      "GO_HIGHSCORE : SCORES.SC\r\nscore 7\r\nSTOP_HIGHSCORE\r\n";
  WriteBytes(score_path, "old\r\n");
  WriteBytes(root / "report.txt", report);
  int held = open(score_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));

  StartedRun run(root, root / "report.txt", root.path());
  ASSERT_TRUE(run.Started());
  pid_t waiter = LockWaiter(score_path);
  // The other program's hold: two seconds from the run's first wait, so
  // that two ticks of the run's timer come while it waits.
  if (waiter == run.Pid()) std::this_thread::sleep_for(std::chrono::seconds(2));
  int while_held = run.EndsWithin(std::chrono::milliseconds(0));
  close(held);
  ASSERT_EQ(run.Pid(), waiter) << "did not wait for the lock";
  EXPECT_EQ(-1, while_held) << "ended while the lock was held";

  EXPECT_EQ(0, run.EndsWithin(kRunDeadline));
  EXPECT_EQ("", run.Output());
  EXPECT_EQ("", run.Console());
  EXPECT_EQ("old\r\n" + report, ReadBytes(score_path));
}

}  // namespace
}  // namespace tallymoor
