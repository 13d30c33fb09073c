// terminal_report_test.cc: a terminal named as the report file. A run in a
// session of its own, with no controlling terminal, opens it as a file and
// nothing more: it never becomes the run's controlling terminal, so the
// run's `^C` goes where it goes without one, to standard error, and never
// to that terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run_program.h"
#include "started_run.h"

namespace tallymoor {
namespace {

// The controlling terminal's device number in /proc/PID/stat (0: none).
long ControllingTerminal(pid_t pid) {
  char state = 0;
  long parent = 0, group = 0, session = 0, terminal = -1;
  std::sscanf(ProcessStat(pid).c_str(), "%c %ld %ld %ld %ld", &state, &parent,
              &group, &session, &terminal);
  return terminal;
}

TEST(PosixTerminalReport, NeverBecomesTheControllingTerminal) {
  const std::string report =
      "GO_HIGHSCORE : A.SC\r\nscore 1\r\nSTOP_HIGHSCORE\r\n";
  int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(0, grantpt(terminal));
  ASSERT_EQ(0, unlockpt(terminal));
  const std::string device = ptsname(terminal);
  // Raw, so that the report's bytes reach the run as they are, and
  // nothing is echoed back.
  int other_end = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other_end, 0);
  termios raw;
  ASSERT_EQ(0, tcgetattr(other_end, &raw));
  cfmakeraw(&raw);
  ASSERT_EQ(0, tcsetattr(other_end, TCSANOW, &raw));

  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  StartedRun run(root, device, fbb);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.Holds(device)) << "the run never opened the terminal";
  ASSERT_EQ(static_cast<ssize_t>(report.size()),
            write(terminal, report.data(), report.size()));
  ASSERT_TRUE(run.Wrote(fbb + "/A.SC")) << "the report was not filed";
  ASSERT_TRUE(run.Sleeps()) << "the run did not wait for more input";
  EXPECT_EQ(0, ControllingTerminal(run.Pid()));
  close(other_end);

  // A terminal's input may never end: the break cuts the run short there.
  run.Send(SIGINT);
  EXPECT_EQ(254, run.EndsWithin(kRunDeadline));
  EXPECT_EQ("Runtime error 254 at 0001:0080.\r\n", run.Output());
  EXPECT_EQ("^C\r\n", run.Console());
  EXPECT_EQ(report, ReadBytes(fbb + "/A.SC"));
  // Nothing came back on the terminal.
  pollfd back = {terminal, POLLIN, 0};
  std::string shown;
  while (poll(&back, 1, 0) > 0 && (back.revents & POLLIN) != 0) {
    char chunk[256];
    ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) break;
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  EXPECT_EQ("", shown);
  close(terminal);
}

}  // namespace
}  // namespace tallymoor
