// windows_program_test.cc: what only the Windows program has, run against
// tallymoor.exe under wine by scripts/test-windows.sh: one command text
// split as DOS splits it, device names, appel.bat under cmd, and the same
// score files as the Linux build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filing/filing_places.h"
#include "program_texts.h"
#include "reference_rules.h"
#include "run_program.h"
#include "textfile/line_file_places.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

using Files = std::map<std::string, std::string>;

bool EndsWithExe(const std::string& word) {
  if (word.size() < 4) return false;
  std::string tail = word.substr(word.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(c));
  return tail == ".exe";
}

// wine maps drive Z: to the Unix root.
std::string WindowsPath(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// What the runner (scripts/run-e2e.sh) says of the program under test,
// beside the launcher in TALLYMOOR_COMMAND.
std::string RunnerSetting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// `word` as one word of a POSIX shell command.
std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The .exe itself, and a launcher that runs a Windows command under
    // the same wine as the launcher of TALLYMOOR_COMMAND.
    program_ = RunnerSetting("TALLYMOOR_WINDOWS_EXE");
    wine_ = RunnerSetting("TALLYMOOR_WINE");
    if (!EndsWithExe(program_) || wine_.empty()) {
      GTEST_FAIL() << "TALLYMOOR_WINDOWS_EXE must name tallymoor.exe and "
                      "TALLYMOOR_WINE the launcher of wine";
    }
    // A copy in the test's folder, so that a batch line names it without
    // quotes wherever the checkout lies.
    std::filesystem::copy_file(program_, tmp_ / "tallymoor.exe");
    std::filesystem::create_directory(fbb());
    WriteBytes(report(), kOneReport);
  }

  std::string fbb() const { return tmp_ / "fbb"; }
  std::string report() const { return tmp_ / "report.txt"; }
  // The .exe as a batch line names it: the copy in the test's folder.
  std::string exe() const { return WindowsPath(tmp_ / "tallymoor.exe"); }

  // Runs the lines as a batch file under wine's cmd, as FBB runs appel.bat.
  ProgramRun RunBatch(const std::vector<std::string>& lines) {
    std::string bytes = "@ECHO OFF\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    WriteBytes(tmp_ / "appel.bat", bytes);
    return RunCommand({wine_, "cmd", "/c", WindowsPath(tmp_ / "appel.bat")}, {},
                      tmp_.path());
  }

  ProgramRun File(const std::string& report_bytes) {
    WriteBytes(report(), report_bytes);
    return RunProgram({report()}, {"FBB=" + fbb()});
  }

  // Two runs, each of `reports[run]`, filed into TETRIS.SC at once: both
  // ended 0, and the file holds every report of each whole, in order.
  void ExpectBothFiledWhole(const ProgramRun (&runs)[2],
                            const std::string (&reports)[2], int each) {
    EXPECT_EQ(0, runs[0].exit_status) << runs[0].standard_output;
    EXPECT_EQ(0, runs[1].exit_status) << runs[1].standard_output;
    auto taken = WholeReportsIn(
        ReadBytes(fbb() + "/TETRIS.SC"),
        {ReportsOf(reports[0]).reports, ReportsOf(reports[1]).reports});
    ASSERT_TRUE(taken) << "a report torn or mixed";
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(FirstReports(each), (*taken)[run]) << "reports lost";
    }
  }

  std::string program_;
  std::string wine_;
  TempDir tmp_;
};

TEST_F(WindowsProgram, SplitsTheCommandTextAtBlanksAndControlBytesOnly) {
  std::filesystem::create_directory(tmp_ / "my dir");
  std::filesystem::copy_file(program_, tmp_ / "my dir/tallymoor.exe");
  const std::string path = WindowsPath(report());
  struct Case {
    const char* why;
    std::string program;
    std::string tail;  // the command text after the program's name
    bool filed;
    std::string console;
  } cases[] = {
      {"several blanks around two arguments", exe(), "   " + path + "    x  ",
       true},
      {"tabs separate", exe(), "\t" + path + "\tx\ty", true},
      {"tabs make four arguments", exe(), "\t" + path + "\ta\tb\tc", false,
       kArgumentMessage},
      {"quotes are part of the argument", exe(), " \"" + path + "\"", false},
      {"quotes join nothing: four arguments", exe(), " \"" + path + " a b c\"",
       false, kArgumentMessage},
      {"a quoted program name with a blank in it",
       "\"" + WindowsPath(tmp_ / "my dir/tallymoor.exe") + "\"", " " + path,
       true},
      {"a program name without quotes", exe(), " " + path, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(fbb() + "/TETRIS.SC");
    ProgramRun run =
        RunBatch({"SET FBB=" + WindowsPath(fbb()), c.program + c.tail});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ("", run.standard_output);
    EXPECT_EQ(c.console, run.console);
    Files expected;
    if (c.filed) expected["TETRIS.SC"] = kOneReport;
    EXPECT_EQ(expected, DirectoryFiles(fbb()));
  }
}

TEST_F(WindowsProgram, AppelBatFilesAndPassesTheExitStatus) {
  Files before = {{"TETRIS.SC", "OLD\r\n\x1a"}};
  struct Case {
    const char* why;
    std::string report;
    Files after;
    std::string output;
    int status;
  } cases[] = {
      {"a report is filed",
       kOneReport,
       {{"TETRIS.SC", "OLD\r\n" + kOneReport}},
       "status 0\r\n",
       0},
      {"a STOP line outside a report stops the run",
       "STOP_HIGHSCORE\r\n" + kOneReport, before,
       RuntimeErrorMessage(103, line_file_place::kCloseFileMode) +
           "status 103\r\n",
       103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(fbb());
    std::filesystem::create_directory(fbb());
    for (const auto& [name, bytes] : before)
      WriteBytes(fbb() + "/" + name, bytes);
    WriteBytes(report(), c.report);
    ProgramRun run = RunBatch(
        {"SET FBB=" + WindowsPath(fbb()), exe() + " " + WindowsPath(report()),
         "ECHO status %ERRORLEVEL%", "EXIT /B %ERRORLEVEL%"});
    EXPECT_EQ(c.status, run.exit_status);
    EXPECT_EQ(c.output, run.standard_output);
    EXPECT_EQ("", run.console);
    EXPECT_EQ(c.after, DirectoryFiles(fbb()));
  }
}

// The text a terminal received, without the cursor switches wine's console
// adds around each write, and with the terminal's own CR before each LF
// taken out again.
std::string ScreenText(std::string bytes) {
  for (std::string_view noise : {"\x1b[?25l", "\x1b[?25h", "\r\r\n"}) {
    std::string plain = noise == "\r\r\n" ? "\r\n" : "";
    for (std::size_t at = bytes.find(noise); at != std::string::npos;
         at = bytes.find(noise, at)) {
      bytes.replace(at, noise.size(), plain);
    }
  }
  return bytes;
}

// With a terminal as its console, wine gives the program a console: the
// messages reach it through CONOUT$, and neither standard output nor
// standard error sees them, also when standard output is redirected.
TEST_F(WindowsProgram, MessagesGoToTheConsoleNotToTheStreams) {
  const std::string program = ShellWord(ProgramCommand()) + " ";
  const std::string out = tmp_ / "out", err = tmp_ / "err";
  struct Case {
    const char* why;
    std::string redirect;
    bool on_screen;  // wine's console shows text only while stdout is a tty
  } cases[] = {
      {"standard error redirected", " 2>" + ShellWord(err), true},
      {"standard output redirected too",
       " >" + ShellWord(out) + " 2>" + ShellWord(err), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteBytes(out, "");
    // script runs the command on a new terminal and copies what the
    // terminal shows to its own standard output. wine's console writes the
    // square in the terminal's character set, here UTF-8.
    ProgramRun run =
        RunCommand({"script", "-qec", program + c.redirect, "/dev/null"},
                   {"FBB=" + fbb(), "LANG=C.UTF-8"});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(c.on_screen,
              ScreenText(run.standard_output).find(kArgumentMessage) !=
                  std::string::npos)
        << run.standard_output;
    EXPECT_EQ("", ReadBytes(out));
    EXPECT_EQ("", ReadBytes(err));
  }
}

// cmd keeps a name in the case it was set in, so "SET fbb=" is no FBB.
TEST_F(WindowsProgram, FbbSetInSmallLettersIsNotFound) {
  ProgramRun run = RunBatch(
      {"SET fbb=" + WindowsPath(fbb()), exe() + " " + WindowsPath(report())});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_TRUE(run.console.starts_with(
      kBanner + "\xE2\x96\xA0 Error : kan FBB setting niet vinden.\r\n"))
      << run.console;
  EXPECT_EQ(Files{}, DirectoryFiles(fbb()));
}

TEST_F(WindowsProgram, FbbOfOneBlankIsARelativeDirectory) {
  std::filesystem::create_directory(tmp_ / " ");
  ProgramRun run = RunProgram({report()}, {"FBB= "}, {}, tmp_.path());
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((Files{{"TETRIS.SC", kOneReport}}), DirectoryFiles(tmp_ / " "));
  EXPECT_EQ(Files{}, DirectoryFiles(fbb()));
}

TEST_F(WindowsProgram, RefusesDeviceNamesBeforeAnyOpen) {
  // Byte 0xB9 is the superscript one in code page 1252, wine's ANSI code
  // page for a run without a locale.
  const std::string devices[] = {
      "NUL.SC",  "aux  ",   "COM1.TXT", "con",        "Lpt9",
      "prn.a.b", "nul...",  "COM1 .SC", "com\xB9",    "LPT\xB3.X",
      "CONIN$",  "CONOUT$", "conout$",  "CONOUT$.SC", "conin$ "};
  for (const std::string& name : devices) {
    SCOPED_TRACE(name);
    ProgramRun run = File("GO_HIGHSCORE : " + name + "\r\nx\r\n");
    EXPECT_EQ(5, run.exit_status);
    EXPECT_EQ(RuntimeErrorMessage(5, filing_place::kScoreNameIsDevice),
              run.standard_output);
    EXPECT_EQ(Files{}, DirectoryFiles(fbb()));
  }
  // Names that only look like devices are files.
  const std::string files[] = {"COM10.SC", "CONSOLE", "NULL.SC",  "XNUL",
                               "LPT",      "AUX_1",   "CONOUT$X", "XCONIN$"};
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(fbb());
    std::filesystem::create_directory(fbb());
    std::string report_bytes =
        "GO_HIGHSCORE : " + name + "\r\nSTOP_HIGHSCORE\r\n";
    ProgramRun run = File(report_bytes);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ((Files{{name, report_bytes}}), DirectoryFiles(fbb()));
  }
}

// Where the two programs differ: Windows names cannot hold these bytes
// (error 123, "invalid name", is 162), and Windows drops a final dot. A
// control character is refused before Windows sees it, as everywhere.
TEST_F(WindowsProgram, NamesFollowWindowsNamingRules) {
  const std::string refused[] = {"A*B.SC", "A?B", "A\"B", "A<B>", "A|B"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    ProgramRun run = File("GO_HIGHSCORE : " + name + "\r\nx\r\n");
    EXPECT_EQ(162, run.exit_status);
    // Which open meets the name first is the filer's business.
    EXPECT_TRUE(run.standard_output.starts_with("Runtime error 162 at "))
        << run.standard_output;
    EXPECT_EQ(Files{}, DirectoryFiles(fbb()));
  }
  ProgramRun control = File(
      "GO_HIGHSCORE : A\x01"
      "B\r\nx\r\n");
  EXPECT_EQ(5, control.exit_status);
  EXPECT_EQ(RuntimeErrorMessage(5, filing_place::kScoreNameRefused),
            control.standard_output);
  EXPECT_EQ(Files{}, DirectoryFiles(fbb()));
  const std::string report_bytes = "GO_HIGHSCORE : TETRIS.\r\nx\r\n";
  ASSERT_EQ(0, File(report_bytes).exit_status);
  EXPECT_EQ((Files{{"TETRIS", report_bytes}}), DirectoryFiles(fbb()));
}

// The file system is case-blind: the file keeps the case it was created in,
// and every later spelling reaches it.
// FBB as a bare drive: the score file's path, the drive, a backslash and
// the name, is in the drive's root, and so is the search for the name in
// other case, not in the drive's current directory, which is made a folder
// holding the name in small letters. Drive C: is wine's prefix's drive_c,
// which the test may write into, unlike Z:, the Unix root.
TEST_F(WindowsProgram, BareDriveAsFbbFilesIntoTheDrivesRoot) {
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(nullptr, prefix) << "WINEPREFIX must name wine's prefix";
  const std::string id = std::to_string(getpid() % 100000);
  const std::string drive_c = std::string(prefix) + "/drive_c";
  const std::string cwd = "tallymoor-bare-" + id;
  const std::string name = "B" + id + ".SC";  // at most nine characters
  std::filesystem::create_directory(drive_c + "/" + cwd);
  std::string small = name;
  for (char& c : small) c = static_cast<char>(std::tolower(c));
  WriteBytes(drive_c + "/" + cwd + "/" + small, "old\r\n");
  const std::string report_bytes =
      "GO_HIGHSCORE : " + name + "\r\nx\r\nSTOP_HIGHSCORE\r\n";
  WriteBytes(drive_c + "/" + cwd + "/report.txt", report_bytes);
  ProgramRun run =
      RunBatch({"CD /D C:\\" + cwd,
                "SET FBB=C:", exe() + " C:\\" + cwd + "\\report.txt"});
  Files in_cwd = DirectoryFiles(drive_c + "/" + cwd);
  bool in_root = std::filesystem::exists(drive_c + "/" + name);
  std::string root_bytes = in_root ? ReadBytes(drive_c + "/" + name) : "";
  std::filesystem::remove_all(drive_c + "/" + cwd);
  std::filesystem::remove(drive_c + "/" + name);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.standard_output);
  EXPECT_EQ(report_bytes, root_bytes);
  EXPECT_EQ((Files{{small, "old\r\n"}, {"report.txt", report_bytes}}), in_cwd);
}

TEST_F(WindowsProgram, AnyCaseOfANameReachesTheSameFile) {
  const std::string report_bytes =
      "GO_HIGHSCORE : Tetris.Sc\r\n1\r\nSTOP_HIGHSCORE\r\n"
      "GO_HIGHSCORE : TETRIS.SC\r\n2\r\nSTOP_HIGHSCORE\r\n";
  ASSERT_EQ(0, File(report_bytes).exit_status);
  ASSERT_EQ(0, File("GO_HIGHSCORE : tetris.sc\r\n3\r\n").exit_status);
  EXPECT_EQ((Files{{"Tetris.Sc",
                    report_bytes + "GO_HIGHSCORE : tetris.sc\r\n3\r\n"}}),
            DirectoryFiles(fbb()));
}

// Two runs filing to one score file at once: each report is written under
// the file's lock, so none is lost or torn, though the runs interleave.
// Without write sharing the second open would fail with 32 instead.
TEST_F(WindowsProgram, RunsAtOnceTakeTurnsAtTheScoreFile) {
  constexpr int kOneReports = 1000;
  std::string reports[2];
  for (int run = 0; run < 2; ++run) {
    for (int i = 0; i < kOneReports; ++i) {
      std::string report = "GO_HIGHSCORE : TETRIS.SC\r\nrun " +
                           std::to_string(run) + " report " +
                           std::to_string(i) + "\r\nSTOP_HIGHSCORE\r\n";
      reports[run] += report;
    }
    WriteBytes(tmp_ / ("report" + std::to_string(run) + ".txt"), reports[run]);
  }
  ProgramRun runs[2];
  std::thread second(
      [&] { runs[1] = RunProgram({tmp_ / "report1.txt"}, {"FBB=" + fbb()}); });
  runs[0] = RunProgram({tmp_ / "report0.txt"}, {"FBB=" + fbb()});
  second.join();
  ExpectBothFiledWhole(runs, reports, kOneReports);
}

// The Windows program under wine and the Linux program filing into one
// score file at once, as a BBS under wine beside FBB for Linux would: wine
// makes the Windows program's lock a record lock, which the Linux program
// takes beside its flock, so every report of both lands whole.
TEST_F(WindowsProgram, FilesBesideTheLinuxProgramIntoOneFile) {
  constexpr int kReportsEach = 5000;
  std::string reports[2];
  for (int run = 0; run < 2; ++run) {
    for (int i = 0; i < kReportsEach; ++i) {
      // Longer than a buffer, so that writes without a common lock tear.
      reports[run] += "GO_HIGHSCORE : TETRIS.SC\r\n" +
                      std::string(150, run == 0 ? 'w' : 'l') + " " +
                      std::to_string(i) + "\r\nSTOP_HIGHSCORE\r\n";
    }
    WriteBytes(tmp_ / ("report" + std::to_string(run) + ".txt"), reports[run]);
  }
  ProgramRun runs[2];
  // The Linux program starts once the Windows one has begun to file, so
  // that it files while wine's start-up is over; it is the faster one.
  std::thread linux_run([&] {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(fbb() + "/TETRIS.SC") &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    runs[1] =
        RunCommand({TALLYMOOR_PROGRAM, tmp_ / "report1.txt"}, {"FBB=" + fbb()});
  });
  runs[0] = RunProgram({tmp_ / "report0.txt"}, {"FBB=" + fbb()});
  linux_run.join();
  ExpectBothFiledWhole(runs, reports, kReportsEach);
}

// Both programs, given the same FBB directory and report file, must leave
// the same bytes: the DOS rules are the same code on both sides.
TEST_F(WindowsProgram, LeavesTheSameScoreFilesAsTheLinuxProgram) {
  const Files before = {
      {"TAIL.SC", "OLD\r\n\x1a\x1a junk"},
      {"FAR.SC", "A\x1a" + std::string(200, 'y')},
      {"PLAIN.SC", "no line end"},
  };
  std::string report_bytes = "noise\r\n";
  for (const char* name : {"TAIL.SC", "FAR.SC", "PLAIN.SC", "NEW.SC"}) {
    report_bytes += std::string("GO_HIGHSCORE : ") + name + "\r\n" +
                    std::string(300, 'z') + "\r\nlone\nLF\r\rCR\r\n" +
                    std::string(127, 'w') + "\r\nSTOP_HIGHSCORE\r\n";
  }
  report_bytes +=
      "GO_HIGHSCORE : NEW.SC\r\nlast\x1a"
      "after\r\n";
  WriteBytes(report(), report_bytes);
  Files results[2];
  const std::string programs[2] = {TALLYMOOR_PROGRAM, ProgramCommand()};
  for (int i = 0; i < 2; ++i) {
    std::filesystem::remove_all(fbb());
    std::filesystem::create_directory(fbb());
    for (const auto& [name, bytes] : before)
      WriteBytes(fbb() + "/" + name, bytes);
    ProgramRun run = RunCommand({programs[i], report()}, {"FBB=" + fbb()});
    EXPECT_EQ(0, run.exit_status) << programs[i];
    results[i] = DirectoryFiles(fbb());
  }
  EXPECT_EQ(4u, results[0].size());
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace tallymoor
