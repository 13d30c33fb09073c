// exfat_fuse_test.cc: FBB's directory on exFAT through FUSE, where every
// spelling of a name gets an entry of its own (its own inode, locks and
// cache): runs naming one score file in different case at once must still
// take turns at one file and keep every report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "reference_rules.h"
#include "run_program.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

const std::vector<std::string> kSystemPath = {
    "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};

// A small exFAT image on a loop device, mounted through exfat-fuse for the
// test and taken down again whatever happens. `error` tells why not.
class ExfatDisk {
 public:
  ExfatDisk(const TempDir& root) : mount_(root / "fbb") {
    std::filesystem::create_directory(mount_);
    std::string image = root / "exfat.img";
    if (!Ran({"truncate", "-s", "16M", image}) || !Ran({"mkfs.exfat", image})) {
      error_ = "mkfs.exfat failed";
      return;
    }
    ProgramRun loop =
        RunCommand({"losetup", "-f", "--show", image}, kSystemPath);
    if (loop.exit_status != 0) {
      error_ = "losetup failed: " + loop.console;
      return;
    }
    loop_ = loop.standard_output.substr(0, loop.standard_output.find('\n'));
    ProgramRun mounted =
        RunCommand({"mount.exfat-fuse", loop_, mount_}, kSystemPath);
    mounted_ = mounted.exit_status == 0;
    if (!mounted_) error_ = "mount.exfat-fuse failed: " + mounted.console;
  }
  ~ExfatDisk() {
    if (mounted_) Ran({"umount", mount_});
    if (!loop_.empty()) Ran({"losetup", "-d", loop_});
  }
  ExfatDisk(const ExfatDisk&) = delete;
  ExfatDisk& operator=(const ExfatDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return mount_; }

 private:
  static bool Ran(const std::vector<std::string>& command) {
    return RunCommand(command, kSystemPath).exit_status == 0;
  }

  std::string mount_;
  std::string loop_;
  bool mounted_ = false;
  std::string error_;
};

// Why the test cannot run here, or nothing. Under CI it must run.
std::string WhyNot() {
  if (geteuid() != 0) return "mounting an exFAT image needs root";
  if (!std::filesystem::exists("/dev/fuse")) return "no /dev/fuse";
  for (const char* tool :
       {"/usr/sbin/mount.exfat-fuse", "/usr/sbin/mkfs.exfat"})
    if (!std::filesystem::exists(tool))
      return std::string("no ") + tool + " (scripts/install-missing.sh)";
  return "";
}

TEST(ExfatFuse, RunsInEverySpellingTakeTurnsAtOneFile) {
  std::string why_not = WhyNot();
  if (!why_not.empty()) {
    if (std::getenv("CI") != nullptr) FAIL() << why_not;
    GTEST_SKIP() << "exFAT through FUSE not tested: " << why_not;
  }
  // Each stored spelling, named by runs in three spellings at once.
  for (const std::string stored : {"TETRIS.SC", "Tetris.sc"}) {
    SCOPED_TRACE(stored);
    const std::string spellings[] = {"tetris.sc", "TETRIS.SC", "Tetris.sc"};
    TempDir root;
    ExfatDisk disk(root);
    ASSERT_TRUE(disk.mounted()) << disk.error();
    WriteBytes(disk.path() + "/" + stored, "old\r\n");
    constexpr int kRuns = 21;
    std::vector<ReportList> expected(kRuns);
    std::vector<std::string> report_paths;
    for (int run = 0; run < kRuns; ++run) {
      std::string bytes;
      for (int i = 0; i < 3; ++i) {
        std::string report = "GO_HIGHSCORE : " + spellings[run % 3] + " run " +
                             std::to_string(run) + " report " +
                             std::to_string(i) + "\r\n" +
                             std::string(200, 'x') + "\r\nSTOP_HIGHSCORE\r\n";
        expected[run].push_back(report);
        bytes += report;
      }
      report_paths.push_back(root / ("report" + std::to_string(run)));
      WriteBytes(report_paths.back(), bytes);
    }
    std::vector<ProgramRun> runs = RunAllAtOnce(report_paths, disk.path());
    for (int run = 0; run < kRuns; ++run)
      EXPECT_EQ(0, runs[run].exit_status) << runs[run].standard_output;

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
      names.push_back(entry.path().filename());
    ASSERT_EQ(std::vector<std::string>{stored}, names);
    std::string bytes = ReadBytes(disk.path() + "/" + stored);
    ASSERT_TRUE(bytes.starts_with("old\r\n")) << "old text lost";
    auto taken = WholeReportsIn(std::string_view(bytes).substr(5), expected);
    ASSERT_TRUE(taken) << "a report torn, mixed or lost";
    for (int run = 0; run < kRuns; ++run)
      EXPECT_EQ(FirstReports(3), (*taken)[run]) << "run " << run;
  }
}

// The score file does not exist yet: runs naming it in four spellings at
// once make one file between them, whichever run comes first, and every
// report stands whole in it. Each round files into a new directory: FUSE
// keeps the entries of a removed file's other spellings for a while.
TEST(ExfatFuse, RunsCreatingOneNewFileInEverySpellingMakeOneFile) {
  std::string why_not = WhyNot();
  if (!why_not.empty()) {
    if (std::getenv("CI") != nullptr) FAIL() << why_not;
    GTEST_SKIP() << "exFAT through FUSE not tested: " << why_not;
  }
  const std::string spellings[] = {"hiscore.s", "HISCORE.S", "HiScore.S",
                                   "hIsCoRe.s"};
  TempDir root;
  ExfatDisk disk(root);
  ASSERT_TRUE(disk.mounted()) << disk.error();
  constexpr int kRounds = 25;
  constexpr int kRuns = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string fbb = disk.path() + "/round" + std::to_string(round);
    std::filesystem::create_directory(fbb);
    std::vector<ReportList> expected(kRuns);
    std::vector<std::string> report_paths;
    for (int run = 0; run < kRuns; ++run) {
      std::string report = "GO_HIGHSCORE : " + spellings[run % 4] + " run " +
                           std::to_string(run) + "\r\n" +
                           std::string(200, 'x') + "\r\nSTOP_HIGHSCORE\r\n";
      expected[run].push_back(report);
      report_paths.push_back(root / ("report" + std::to_string(run)));
      WriteBytes(report_paths.back(), report);
    }
    std::vector<ProgramRun> runs = RunAllAtOnce(report_paths, fbb);
    for (int run = 0; run < kRuns; ++run)
      ASSERT_EQ(0, runs[run].exit_status) << runs[run].standard_output;

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fbb))
      names.push_back(entry.path().filename());
    ASSERT_EQ(1u, names.size()) << "not one file";
    std::string bytes = ReadBytes(fbb + "/" + names[0]);
    auto taken = WholeReportsIn(bytes, expected);
    ASSERT_TRUE(taken) << "a report torn, mixed or lost";
    for (int run = 0; run < kRuns; ++run)
      ASSERT_EQ(FirstReports(1), (*taken)[run]) << "run " << run;
  }
}

}  // namespace
}  // namespace tallymoor
