// break_test.cc: user breaks against the running program: a signal ignored
// when the run starts stays ignored, and a break ends a wait that another
// process could make endless (a lock it holds, a FIFO it never writes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

using namespace std::chrono_literals;

// Writes all of `bytes` to a FIFO's writing end.
void Feed(int fifo, const std::string& bytes) {
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
            write(fifo, bytes.data(), bytes.size()));
}

const std::string kReportA =
    "GO_HIGHSCORE : A.SC\r\nscore 1\r\nSTOP_HIGHSCORE\r\n";

TEST(IgnoredSignal, StaysIgnoredForTheWholeRun) {
  TempDir root;
  std::string fifo_path = root / "report";
  ASSERT_EQ(0, mkfifo(fifo_path.c_str(), 0600));
  StartedRun run(root, fifo_path, root.path(), {SIGHUP, SIGINT});
  ASSERT_TRUE(run.Started());
  int fifo = open(fifo_path.c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  Feed(fifo, "GO_HIGHSCORE : A.SC\r\n");
  std::this_thread::sleep_for(100ms);
  run.Send(SIGHUP);
  run.Send(SIGINT);
  std::this_thread::sleep_for(100ms);
  Feed(fifo, "score 1\r\nSTOP_HIGHSCORE\r\n");
  close(fifo);

  EXPECT_EQ(0, run.EndsWithin(5s));
  EXPECT_EQ("", run.Output());
  EXPECT_EQ("", run.Console());
  EXPECT_EQ(kReportA, ReadBytes(root / "A.SC"));
}

// A FIFO report file whose writer has gone quiet: a break while the run
// waits for more ends it within a second. The report filed before stays
// whole; the one it was copying is cut off its score file again.
TEST(BreakWhileWaiting, ForFifoInputEndsTheRunWithinASecond) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir root;
    std::string fifo_path = root / "report";
    ASSERT_EQ(0, mkfifo(fifo_path.c_str(), 0600));
    WriteBytes(root / "B.SC", "old\r\n\x1a");
    StartedRun run(root, fifo_path, root.path());
    ASSERT_TRUE(run.Started());
    int fifo = open(fifo_path.c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    Feed(fifo, kReportA + std::string(300, 'x') +
                   "\r\nGO_HIGHSCORE : B.SC\r\nscore 2\r\n");
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(-1, run.EndsWithin(0ms)) << "did not wait for input";
    run.Send(signal);

    EXPECT_EQ(255, run.EndsWithin(1s));
    close(fifo);
    EXPECT_EQ("", run.Output());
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
  StartedRun run(root, fifo_path, root.path());
  ASSERT_TRUE(run.Started());
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(-1, run.EndsWithin(0ms)) << "did not wait for a writer";
  run.Send(SIGINT);

  EXPECT_EQ(255, run.EndsWithin(1s));
  EXPECT_EQ("", run.Output());
  EXPECT_EQ("^C\r\n", run.Console());
}

}  // namespace
}  // namespace tallymoor
