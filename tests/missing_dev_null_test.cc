// missing_dev_null_test.cc: a system without /dev/null (a bare chroot or
// container), the program started with standard input and output closed.
// The descriptors it reserves for them must still keep every file of the
// run off 0 and 1, so that the stop of a break lands in no score file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

TEST(MissingDevNull, BreakDuringALockWaitWritesIntoNoFile) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  if (!std::filesystem::exists("/usr/bin/unshare"))
    GTEST_SKIP() << "no /usr/bin/unshare";
  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  const std::string old = "old\r\n";
  std::string score = fbb + "/SCORES.SC";
  WriteBytes(score, old);
  WriteBytes(root / "report.txt",
             "GO_HIGHSCORE : SCORES.SC\r\nwaits\r\nSTOP_HIGHSCORE\r\n");
  int held = open(score.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  // In a mount namespace of its own, an empty /dev hides /dev/null.
  const std::vector<std::string> prefix = {
      "timeout",
      "-s",
      "KILL",
      "20",
      "unshare",
      "-m",
      "/bin/sh",
      "-c",
      "mount -t tmpfs none /dev && test ! -e /dev/null && exec \"$@\" 0<&- "
      "1>&-",
      "sh"};
  ProgramRun run;
  std::thread runner(
      [&] { run = RunProgram({root / "report.txt"}, {"FBB=" + fbb}, prefix); });
  pid_t waiter = LockWaiter(score);
  if (waiter > 0) kill(waiter, SIGTERM);
  runner.join();
  close(held);
  ASSERT_GT(waiter, 0) << "no wait for the lock: " << run.console;
  EXPECT_EQ(254, run.exit_status);
  EXPECT_EQ("^C\r\n", run.console);
  EXPECT_EQ(old, ReadBytes(score)) << "the stop's line went into the file";
}

}  // namespace
}  // namespace tallymoor
