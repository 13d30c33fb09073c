// process_posix.cc: command line, environment, console and exit on POSIX.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/console_charset.h"
#include "platform/os_file.h"
#include "platform/process.h"

extern char** environ;

namespace tallymoor {

namespace {

volatile std::sig_atomic_t user_break_seen = 0;

extern "C" void NoteUserBreak(int) { user_break_seen = 1; }

// Neither message has anywhere else to go when its stream is closed or
// full, so a failed write is skipped.
void WriteAll(int fd, std::string_view bytes) {
  SystemFiles().Write(fd, bytes.data(), bytes.size());
}

}  // namespace

std::vector<std::string> CommandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::optional<std::string> FirstEnvironmentEntry(std::string_view prefix) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view view = *entry;
    if (view.starts_with(prefix)) return std::string(view);
  }
  return std::nullopt;
}

// A file gets the lowest free descriptor, so with 0, 1 or 2 closed the
// report or a score file would take that number, and the messages of the
// run would be written into it. Each closed one is opened on /dev/null,
// lowest first, so that the open gets the number just found free; where
// /dev/null is missing (a bare chroot), the root directory stands in, on
// which every write fails.
void ReserveStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (open("/dev/null", O_RDWR | O_NOCTTY) < 0) {
      open("/", O_RDONLY | O_DIRECTORY);
    }
  }
}

void CatchUserBreak() {
  struct sigaction action = {};
  action.sa_handler = NoteUserBreak;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a break must end a wait for another process. Every
  // other call is made again after EINTR by the file layer.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored when the run starts (under nohup, or in a shell's
    // background job) was meant not to reach it, and stays ignored.
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 &&
        before.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal, &action, nullptr);
  }
  // A closed pipe on standard output or error must fail the write, not end
  // the run in the middle of a report.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor may the file-size limit: a write past it fails with EFBIG, no room
  // like a full disk, and the report it tore is cut off again.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool UserBreakSeen() { return user_break_seen != 0; }

void ShowOnConsole(std::string_view utf8_text) {
  std::string bytes = WithSquareAs(
      utf8_text, SquareForLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                 std::getenv("LANG")));
  int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    WriteAll(tty, bytes);
    close(tty);
  } else {
    WriteAll(STDERR_FILENO, bytes);
  }
}

void WriteStandardOutput(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes);
}

}  // namespace tallymoor
