// foreign_lock_test.cc: a game or a reader beside the program locks a score
// file with flock, with lockf (a record lock of the process) or with an
// open file description lock; the run waits for each kind, appends after
// what the holder wrote, and a break still ends its wait at once. A holder
// that removes the file or renames a new copy over it leaves the run
// filing into the file the name then names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "started_run.h"
#include "whole_reports.h"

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

// A report file that names itself as its score file, and a game that
// appends a report ending in Ctrl-Z to it while the run waits for the
// lock. The run cuts that Ctrl-Z and files its copy after the game's
// report, but reads the report file only as far as it reached when the
// run opened it: the game's report is never filed again, nor into the
// file it names.
TEST(ForeignLockOnItsOwnReport, ReportAppendedDuringTheWaitIsNotReadAgain) {
  TempDir root;
  const std::string own = "GO_HIGHSCORE : R\r\nscore 1\r\nSTOP_HIGHSCORE\r\n";
  const std::string game =
      "GO_HIGHSCORE : NEW.SC\r\nscore 2\r\nSTOP_HIGHSCORE\r\n";
  WriteBytes(root / "R", own);
  int held = open((root / "R").c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  StartedRun run(root, root / "R", root.path());
  ASSERT_TRUE(run.Started());
  pid_t waiter = LockWaiter(root / "R");
  std::string appended = game + "\x1a";
  ASSERT_EQ(static_cast<ssize_t>(appended.size()),
            write(held, appended.data(), appended.size()));
  close(held);
  ASSERT_EQ(run.Pid(), waiter) << "the run did not wait for the lock";
  EXPECT_EQ(0, run.EndsWithin(milliseconds(10000))) << run.Output();
  std::map<std::string, std::string> files = DirectoryFiles(root.path());
  files.erase("out");  // the run's standard output and console
  files.erase("err");
  EXPECT_EQ((std::map<std::string, std::string>{{"R", own + game + own}}),
            files);
}

// What a rewriter does under its lock, once it has the file open.
enum class Rewrite { kRenameOver, kRemove };

// Under the lock held on `held`: a new copy of the file's bytes with
// `added` after them renamed over `path`, or the file removed.
bool RewriteUnderLock(int held, const std::string& path, Rewrite rewrite,
                      const std::string& added) {
  if (rewrite == Rewrite::kRemove) return unlink(path.c_str()) == 0;
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = pread(held, chunk, sizeof chunk, bytes.size())) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(got));
  bytes += added;
  std::string copy = path + ".new";
  WriteBytes(copy, bytes);
  return std::rename(copy.c_str(), path.c_str()) == 0;
}

TEST_F(ForeignLock,
       HolderThatReplacesOrRemovesTheFileLeavesTheRunFilingByName) {
  struct Case {
    const char* why;
    Kind kind;
    Rewrite rewrite;
    std::string kept;  // what stands before the report afterwards
  } cases[] = {
      {"flock, a copy renamed over", Kind::kFlock, Rewrite::kRenameOver,
       kOld + kGame},
      {"lockf, a copy renamed over", Kind::kLockf, Rewrite::kRenameOver,
       kOld + kGame},
      {"flock, the file removed", Kind::kFlock, Rewrite::kRemove, ""},
      {"lockf, the file removed", Kind::kLockf, Rewrite::kRemove, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteBytes(score(), kOld);
    int held = open(score().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(TakeLock(held, c.kind));
    StartedRun run(root_, report(), root_.path());
    ASSERT_TRUE(run.Started());
    bool waits = run.Sleeps();
    ASSERT_TRUE(RewriteUnderLock(held, score(), c.rewrite, kGame));
    close(held);
    ASSERT_TRUE(waits) << "the run did not wait for the lock";
    EXPECT_EQ(0, run.EndsWithin(milliseconds(10000))) << run.Output();
    EXPECT_EQ(c.kept + kReport, ReadBytes(score()));
  }
}

// A trimmer or editor beside the runs, again and again: it locks the score
// file, copies it and renames the copy over it. Runs, five at a time, keep
// every report they end 0 for in the file the name names; one that meets a
// rewritten file at every try of its look-up stops with 2, its report cut
// off again, and is never counted as filed.
TEST(ForeignRewriter, RenamingACopyOverUnderTheLockLosesNoReport) {
  for (Kind kind : {Kind::kFlock, Kind::kLockf}) {
    SCOPED_TRACE(kind == Kind::kFlock ? "flock" : "lockf");
    TempDir root;
    std::string fbb = root / "fbb";
    std::filesystem::create_directory(fbb);
    std::string score = fbb + "/SCORES.SC";
    WriteBytes(score, "");
    std::atomic<bool> done = false;
    std::atomic<int> rewrites = 0;
    std::thread rewriter([&] {
      while (!done) {
        int held = open(score.c_str(), O_RDWR | O_CLOEXEC);
        if (held < 0 || !TakeLock(held, kind) ||
            !RewriteUnderLock(held, score, Rewrite::kRenameOver, "")) {
          ADD_FAILURE() << "the rewriter failed";
          done = true;
        }
        if (held >= 0) close(held);
        ++rewrites;
        std::this_thread::sleep_for(milliseconds(5));
      }
    });
    constexpr int kRuns = 300;
    constexpr int kAtOnce = 5;
    std::vector<ReportList> expected(kRuns);
    std::vector<int> statuses;
    for (int first = 0; first < kRuns; first += kAtOnce) {
      std::vector<std::string> reports;
      for (int run = first; run < first + kAtOnce; ++run) {
        expected[run].push_back(
            "GO_HIGHSCORE : SCORES.SC run " + std::to_string(run) + "\r\n" +
            std::string(100, 'x') + "\r\nSTOP_HIGHSCORE\r\n");
        reports.push_back(root / ("report" + std::to_string(run)));
        WriteBytes(reports.back(), expected[run][0]);
      }
      for (const ProgramRun& run : RunAllAtOnce(reports, fbb)) {
        statuses.push_back(run.exit_status);
        if (run.exit_status != 0) {
          EXPECT_EQ("Runtime error 002 at 0002:0060.\r\n", run.standard_output);
        }
      }
    }
    done = true;
    rewriter.join();
    EXPECT_GT(rewrites, 0);

    auto taken = WholeReportsIn(ReadBytes(score), expected);
    ASSERT_TRUE(taken) << "a report torn, mixed or twice";
    int filed = 0, lost = 0;
    for (int run = 0; run < kRuns; ++run) {
      bool in_file = !(*taken)[run].empty();
      filed += in_file;
      if (statuses[run] == 0 && !in_file) ++lost;
      EXPECT_FALSE(statuses[run] != 0 && in_file) << "run " << run;
    }
    EXPECT_EQ(0, lost) << "reports lost of runs that ended 0";
    std::printf("%d of %d reports filed, %d lost, %d rewrites\n", filed, kRuns,
                lost, rewrites.load());
  }
}

}  // namespace
}  // namespace tallymoor
