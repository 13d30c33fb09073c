// run_program.cc: starting the program and looking at what it left.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <stdexcept>
#include <thread>

namespace tallymoor {

namespace fs = std::filesystem;

std::string ProgramCommand() {
  const char* command = std::getenv("TALLYMOOR_COMMAND");
  if (command == nullptr || *command == '\0') return TALLYMOOR_PROGRAM;
  return command;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::vector<std::string>& prefix,
                      const std::string& working_dir) {
  std::vector<std::string> words = prefix;
  words.push_back(ProgramCommand());
  words.insert(words.end(), arguments.begin(), arguments.end());
  return RunCommand(words, environment, working_dir);
}

std::vector<ProgramRun> RunAllAtOnce(const std::vector<std::string>& reports,
                                     const std::string& fbb) {
  std::vector<ProgramRun> runs(reports.size());
  std::latch start(static_cast<std::ptrdiff_t>(reports.size()));
  std::vector<std::thread> threads;
  for (std::size_t run = 0; run < reports.size(); ++run) {
    threads.emplace_back([&, run] {
      start.arrive_and_wait();
      runs[run] = RunProgram({reports[run]}, {"FBB=" + fbb});
    });
  }
  for (std::thread& thread : threads) thread.join();
  return runs;
}

ProgramRun RunCommand(const std::vector<std::string>& words,
                      const std::vector<std::string>& environment,
                      const std::string& working_dir) {
  std::vector<char*> argv;
  for (const std::string& word : words)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal: the console falls back to stderr
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Nothing more than the three streams: the test process's own
    // descriptors (ctest's among them) are not the program's.
    close_range(3, ~0U, 0);
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
    // A wrapper such as setpriv is found on PATH; the program by its path.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ProgramRun run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.standard_output, &run.console};
  int open_pipes = 2;
  auto give_up = std::chrono::steady_clock::now() + kRunDeadline;
  int status = 0;
  for (;;) {
    // Both pipes at their end is not yet the end: the child may have
    // closed them (a case's `>&-`) and go on.
    if (open_pipes == 0) {
      pid_t got = waitpid(child, &status, WNOHANG);
      if (got == child || (got < 0 && errno != EINTR)) break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The child leads a session of its own: end all it started.
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      run.console += "[killed: still running after " +
                     std::to_string(kRunDeadline.count()) + " s]";
      break;
    }
    int wait_ms = static_cast<int>(std::min<long long>(left.count(), 100));
    if (open_pipes == 0) {
      poll(nullptr, 0, std::min(wait_ms, 5));
      continue;
    }
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    for (int i = 0; ready > 0 && i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  run.exit_status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> ProgramAsNobody(const std::string& dir) {
  if (geteuid() != 0) return {ProgramCommand()};
  const fs::path command = ProgramCommand();
  const fs::path copies = fs::path(dir) / "program-as-nobody";
  fs::create_directory(copies);
  std::ifstream first(command, std::ios::binary);
  char magic[2] = {};
  first.read(magic, 2);
  if (magic[0] == '#' && magic[1] == '!') {
    for (const fs::directory_entry& entry :
         fs::directory_iterator(command.parent_path())) {
      if (!entry.is_regular_file()) continue;
      fs::copy_file(entry.path(), copies / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  } else {
    fs::copy_file(command, copies / command.filename(),
                  fs::copy_options::overwrite_existing);
  }
  const fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
  fs::permissions(dir, open_to_all, fs::perm_options::add);
  fs::permissions(copies, open_to_all, fs::perm_options::add);
  for (const fs::directory_entry& entry : fs::directory_iterator(copies))
    fs::permissions(entry.path(), open_to_all, fs::perm_options::add);
  return {"setpriv",
          "--reuid=65534",
          "--regid=65534",
          "--clear-groups",
          "--",
          (copies / command.filename()).string()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReplaceAll(std::string& text, const std::string& from,
                const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::map<std::string, std::string> DirectoryFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] =
          ReadBytes(entry.path().string());
    }
  }
  return files;
}

TempDir::TempDir() {
  std::string pattern =
      (fs::temp_directory_path() / "tallymoor-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken write access away; give it back to clean up.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace tallymoor
