// started_run.cc: a run of the program in the background, and the waits
// for what it does.
#include "started_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tallymoor {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Asks `seen` again every few milliseconds until it is true or `limit`
// has passed; its last answer.
template <typename Seen>
bool SeenWithin(Clock::duration limit, Seen seen) {
  auto give_up = Clock::now() + limit;
  for (;;) {
    if (seen()) return true;
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// The state letter of a process (R, S, D, Z, ...); ' ' once it is gone.
char ProcessState(pid_t pid) {
  std::string stat = ProcessStat(pid);
  return stat.empty() ? ' ' : stat[0];
}

}  // namespace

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
    close_range(3, ~0U, 0);  // the test's own descriptors stay its own
    execvpe(argv[0], argv.data(), envp);
    _exit(127);
  }
}

StartedRun::~StartedRun() {
  if (pid_ > 0 && status_ < 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void StartedRun::Send(int signal) const { kill(pid_, signal); }

int StartedRun::EndsWithin(milliseconds limit) {
  if (status_ >= 0) return status_;
  SeenWithin(limit, [&] {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  });
  return status_;
}

bool StartedRun::Holds(const std::string& path) {
  std::error_code error;
  const fs::path wanted = fs::weakly_canonical(path, error);
  const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
  return SeenWithin(kReachDeadline,
                    [&] {
                      if (EndsWithin(milliseconds(0)) >= 0) return true;
                      std::error_code ignored;
                      for (const fs::directory_entry& fd :
                           fs::directory_iterator(fds, ignored)) {
                        if (fs::read_symlink(fd.path(), ignored) == wanted)
                          return true;
                      }
                      return false;
                    }) &&
         status_ < 0;
}

bool StartedRun::Wrote(const std::string& path) {
  return SeenWithin(kReachDeadline,
                    [&] {
                      std::error_code missing;
                      std::uintmax_t size = fs::file_size(path, missing);
                      return EndsWithin(milliseconds(0)) >= 0 ||
                             (!missing && size > 0);
                    }) &&
         status_ < 0;
}

int StartedRun::FifoWriter(const std::string& path) {
  return OpenFifoWriter(path, [&] { return EndsWithin(milliseconds(0)) >= 0; });
}

bool StartedRun::Sleeps() {
  int asleep = 0;
  return SeenWithin(kReachDeadline,
                    [&] {
                      if (EndsWithin(milliseconds(0)) >= 0) return true;
                      asleep = ProcessState(pid_) == 'S' ? asleep + 1 : 0;
                      // A few looks 5 ms apart: not a moment's sleep on the way
                      // elsewhere.
                      return asleep >= 4;
                    }) &&
         status_ < 0;
}

int OpenFifoWriter(const std::string& path, const std::function<bool()>& gone) {
  int fifo = -1;
  // Without a reader an open for writing without blocking fails (ENXIO).
  SeenWithin(kReachDeadline, [&] {
    fifo = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fifo >= 0 || (gone && gone());
  });
  if (fifo >= 0) fcntl(fifo, F_SETFL, fcntl(fifo, F_GETFL) & ~O_NONBLOCK);
  return fifo;
}

pid_t LockWaiter(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  pid_t waiter = -1;
  // A waiter's line: "N: -> FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE ...",
  // the device numbers in hexadecimal.
  SeenWithin(kReachDeadline, [&] {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream words(line);
      std::string number, arrow, kind, advisory, access, file;
      pid_t pid = -1;
      if (!(words >> number >> arrow >> kind >> advisory >> access >> pid >>
            file) ||
          arrow != "->" || kind != "FLOCK") {
        continue;
      }
      unsigned device_major = 0, device_minor = 0;
      unsigned long long inode = 0;
      if (std::sscanf(file.c_str(), "%x:%x:%llu", &device_major, &device_minor,
                      &inode) == 3 &&
          device_major == major(st.st_dev) &&
          device_minor == minor(st.st_dev) && inode == st.st_ino) {
        waiter = pid;
        return true;
      }
    }
    return false;
  });
  return waiter;
}

milliseconds WithinASecond(const TempDir& dir) {
  const std::string report =
      "GO_HIGHSCORE : REF.SC\r\nreference\r\nSTOP_HIGHSCORE\r\n";
  const std::string fbb = dir / "reference-run";
  fs::create_directory(fbb);
  WriteBytes(fbb + "/report.txt", report);
  Clock::duration slowest{};
  for (int run = 0; run < 3; ++run) {
    fs::remove(fbb + "/REF.SC");
    auto start = Clock::now();
    ProgramRun reference = RunProgram({fbb + "/report.txt"}, {"FBB=" + fbb});
    slowest = std::max(slowest, Clock::now() - start);
    if (reference.exit_status != 0) break;  // the test's own checks fail it
  }
  return milliseconds(1000) +
         3 * std::chrono::duration_cast<milliseconds>(slowest);
}

std::string ProcessStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return "";
  return stat.substr(close + 2);
}

}  // namespace tallymoor
