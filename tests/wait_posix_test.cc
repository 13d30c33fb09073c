// wait_posix_test.cc: a user break ends a wait for another process within
// about a second, also one that lands just before the blocking call.
#include "platform/wait_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/process.h"
#include "run_program.h"

namespace tallymoor {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// In a child of its own, since a wait the break misses never ends: waits
// for a lock held elsewhere, the break noted in the instant between the
// wait's test for a break and the blocking call. Exits 0 when the wait
// ended as broken.
[[noreturn]] void WaitWithBreakBeforeTheCall(const std::string& path) {
  CatchUserBreak();
  int waiter = open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool first = true;
  bool broken = false;
  WaitedFor(
      [&] {
        if (first) {
          first = false;
          raise(SIGINT);  // noted now, after the test that saw none
        }
        return flock(waiter, LOCK_EX);
      },
      broken);
  _exit(broken ? 0 : 1);
}

TEST(BreakAwareWait, BreakJustBeforeTheBlockingCallEndsItWithinTheTick) {
  TempDir dir;
  std::string path = dir / "SCORES.SC";
  WriteBytes(path, "old\r\n");
  int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(0, flock(holder, LOCK_EX));

  auto start = steady_clock::now();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) WaitWithBreakBeforeTheCall(path);
  // A missed break would wait until the holder lets go: give up after 10 s.
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  auto took =
      std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(holder);
  ASSERT_EQ(child, ended) << "the break was missed: still waiting after "
                          << took.count() << " ms";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the wait did not end as broken";
  // One tick of a second, and room for a busy machine.
  EXPECT_LT(took.count(), 2500);
}

}  // namespace
}  // namespace tallymoor
