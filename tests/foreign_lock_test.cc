// foreign_lock_test.cc: a game or a reader beside the program locks a score
// file with flock, with lockf (a record lock of the process) or with an
// open file description lock; the run waits for each kind, appends after
// what the holder wrote, and a break still ends its wait at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

using std::chrono::milliseconds;

enum class Kind { kFlock, kFlockShared, kLockf, kRecordRead, kOfd };

struct Holder {
  const char* why;
  Kind kind;
  bool writes;  // a game appends while it holds the lock; a reader does not
};

const Holder kHolders[] = {
    {"a game holding flock", Kind::kFlock, true},
    {"a reader holding flock(LOCK_SH)", Kind::kFlockShared, false},
    {"a game holding lockf", Kind::kLockf, true},
    {"a reader holding a record read lock", Kind::kRecordRead, false},
    {"a game holding an open file description lock", Kind::kOfd, true},
};

// Takes the holder's lock on `fd`; false when the system refuses it.
bool TakeLock(int fd, Kind kind) {
  struct flock whole = {};
  whole.l_whence = SEEK_SET;
  whole.l_type = F_WRLCK;
  switch (kind) {
    case Kind::kFlock:
      return flock(fd, LOCK_EX) == 0;
    case Kind::kFlockShared:
      return flock(fd, LOCK_SH) == 0;
    case Kind::kLockf:
      return lockf(fd, F_LOCK, 0) == 0;
    case Kind::kRecordRead:
      whole.l_type = F_RDLCK;
      return fcntl(fd, F_SETLK, &whole) == 0;
    case Kind::kOfd:
      return fcntl(fd, F_OFD_SETLK, &whole) == 0;
  }
  return false;
}

const std::string kOld = "old\r\n";
const std::string kGame = "written by the game while it held its lock\r\n";
const std::string kReport =
    "GO_HIGHSCORE : SCORES.SC\r\nscore 7\r\n"
    "STOP_HIGHSCORE\r\n";

class ForeignLock : public ::testing::Test {
 protected:
  ForeignLock() {
    WriteBytes(score(), kOld);
    WriteBytes(report(), kReport);
  }
  std::string score() const { return root_ / "SCORES.SC"; }
  std::string report() const { return root_ / "report.txt"; }

  TempDir root_;
};

TEST_F(ForeignLock, RunWaitsForEveryKindThenAppendsAfterTheHolder) {
  for (const Holder& holder : kHolders) {
    SCOPED_TRACE(holder.why);
    WriteBytes(score(), kOld);
    // Closed on exec, so that the run does not hold the lock itself.
    int held = open(score().c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(TakeLock(held, holder.kind));
    StartedRun run(root_, report(), root_.path());
    ASSERT_TRUE(run.Started());
    // Longer than the one-second tick that lets a break end the wait: the
    // tick alone must not end it.
    EXPECT_EQ(-1, run.EndsWithin(milliseconds(1200)))
        << "the run did not wait for the lock";
    // Any close of the file in this process would drop a lockf lock, so
    // the file is read only after the lock is given up.
    if (holder.writes) {
      ASSERT_EQ(static_cast<ssize_t>(kGame.size()),
                write(held, kGame.data(), kGame.size()));
    }
    close(held);
    EXPECT_EQ(0, run.EndsWithin(milliseconds(10000)));
    EXPECT_EQ(kOld + (holder.writes ? kGame : "") + kReport,
              ReadBytes(score()));
  }
}

TEST_F(ForeignLock, BreakEndsTheWaitForEveryKindWithinASecond) {
  TempDir scratch;
  const auto within_a_second = WithinASecond(scratch);
  for (const Holder& holder : kHolders) {
    SCOPED_TRACE(holder.why);
    int held = open(score().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(TakeLock(held, holder.kind));
    StartedRun run(root_, report(), root_.path());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(-1, run.EndsWithin(milliseconds(300)));
    run.Send(SIGTERM);
    int status = run.EndsWithin(within_a_second);
    close(held);
    EXPECT_EQ(254, status) << "still waiting " << within_a_second.count()
                           << " ms after the request";
    if (status < 0) run.EndsWithin(milliseconds(10000));
    EXPECT_EQ(kOld, ReadBytes(score()));
  }
}

}  // namespace
}  // namespace tallymoor
