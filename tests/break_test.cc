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

namespace tallymoor {
namespace {

using namespace std::chrono_literals;

// One run of the program in a session of its own, standard output and the
// console (standard error, without a terminal) going to files in `dir`.
class StartedRun {
 public:
  StartedRun(const TempDir& dir, const std::string& report_path,
             const std::string& fbb, std::vector<int> ignored = {})
      : out_(dir / "out"), err_(dir / "err") {
    std::vector<std::string> words = ProgramCommand();
    words.push_back(report_path);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string fbb_entry = "FBB=" + fbb;
    char* envp[] = {fbb_entry.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      // As nohup, or a shell starting a background job, leaves them.
      for (int signal : ignored) std::signal(signal, SIG_IGN);
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execvpe(argv[0], argv.data(), envp);
      _exit(127);
    }
  }
  ~StartedRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;

  bool Started() const { return pid_ > 0; }
  void Send(int signal) const { kill(pid_, signal); }

  /// The exit status once the run has ended within `limit`; -1 while it
  /// still runs, 128 + the signal number when a signal ended it.
  int EndsWithin(std::chrono::milliseconds limit) {
    auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      if (std::chrono::steady_clock::now() > give_up) return -1;
      std::this_thread::sleep_for(5ms);
    }
  }

  std::string Output() const { return ReadBytes(out_); }
  std::string Console() const { return ReadBytes(err_); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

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
