// started_run.cc: a run of the program in the background.
#include "started_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace tallymoor {

StartedRun::StartedRun(const TempDir& dir, const std::string& report_path,
                       const std::string& fbb, const std::vector<int>& ignored)
    : out_(dir / "out"), err_(dir / "err") {
  std::vector<std::string> words = {ProgramCommand(), report_path};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string fbb_entry = "FBB=" + fbb;
  char* envp[] = {fbb_entry.data(), nullptr};
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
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

StartedRun::~StartedRun() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void StartedRun::Send(int signal) const { kill(pid_, signal); }

int StartedRun::EndsWithin(std::chrono::milliseconds limit) {
  auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() > give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tallymoor
