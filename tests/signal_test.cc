// signal_test.cc: a termination request in the middle of a run is noted,
// the run still files every report whole, and then ends as a user break;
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

namespace tallymoor {
namespace {

namespace fs = std::filesystem;

// Starts the program in a new session, standard output and the console
// (standard error, without a terminal) going to files.
pid_t StartProgram(const std::string& report_path, const std::string& fbb,
                   const std::string& out_path, const std::string& err_path) {
  std::vector<std::string> words = ProgramCommand();
  words.push_back(report_path);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string fbb_entry = "FBB=" + fbb;
  char* envp[] = {fbb_entry.data(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvpe(argv[0], argv.data(), envp);
    _exit(127);
  }
  return child;
}

TEST(TerminationRequest, RunCompletesAndEndsWith255) {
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
  }
  std::string score_path = fbb + "/SCORES.SC";
  pid_t child = StartProgram(report_path, fbb, root / "out", root / "err");
  ASSERT_GT(child, 0);
  // Wait until filing is well under way, then ask the run to end.
  std::uintmax_t size_at_signal = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code ignored;
    size_at_signal = fs::file_size(score_path, ignored);
    if (!ignored && size_at_signal > 0) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));

  ASSERT_GT(size_at_signal, 0u);
  ASSERT_LT(size_at_signal, filed.size()) << "the run ended before the signal";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(255, WEXITSTATUS(status));
  EXPECT_EQ("", ReadBytes(root / "out"));
  EXPECT_EQ("^C\r\n", ReadBytes(root / "err"));
  std::string score = ReadBytes(score_path);
  EXPECT_EQ(filed.size(), score.size());
  EXPECT_TRUE(score == filed) << "a report was torn or lost";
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

  pid_t child = StartProgram(root / "report.txt", root.path(), root / "out",
                             root / "err");
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  ASSERT_EQ(0, waitpid(child, &status, WNOHANG)) << "did not wait for the lock";
  kill(child, SIGTERM);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(held);
  if (ended == 0) waitpid(child, &status, 0);
  EXPECT_EQ(child, ended) << "still waiting a second after the request";

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(255, WEXITSTATUS(status));
  EXPECT_EQ("", ReadBytes(root / "out"));
  EXPECT_EQ("^C\r\n", ReadBytes(root / "err"));
  EXPECT_EQ("old\r\n", ReadBytes(score_path));
  EXPECT_EQ(first, ReadBytes(root / "FIRST.SC"));
}

}  // namespace
}  // namespace tallymoor
