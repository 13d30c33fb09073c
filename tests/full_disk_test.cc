// full_disk_test.cc: on a disk that fills up in the middle of a run, the
// run ends with 101 and the score file keeps exactly the reports before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "program_texts.h"
#include "run_program.h"
#include "small_disk.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

// A game's report of six players, 0.5 KiB.
std::string Game(int number) {
  std::string players;
  for (int line = 0; line < 6; ++line) {
    players += (line > 0 ? "\r\n" : "") + ("player " + std::to_string(line)) +
               " " + std::string(80, 's');
  }
  return Report("SCORES.SC game " + std::to_string(number), players);
}

TEST(FullDisk, KeepsTheReportsThatFitAndStopsWith101) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  SmallDisk disk(fbb);
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(disk.error());

  // Most of the disk is taken by another file before the run.
  const std::string filler(40 * 1024, 'F');
  WriteBytes(fbb + "/FILLER", filler);
  const std::string old_text = "old report\r\n";
  WriteBytes(fbb + "/SCORES.SC", old_text + "\x1a");
  std::string report_text;
  std::vector<std::string> reports;
  for (int i = 0; i < 400; ++i) {
    reports.push_back(Game(i));
    report_text += reports.back() + "between\r\n";
  }
  ASSERT_GT(report_text.size(), SmallDisk::kSize);
  std::string report_path = root / "report.txt";
  WriteBytes(report_path, report_text);

  ProgramRun run = RunProgram({report_path}, {"FBB=" + fbb});
  EXPECT_EQ(101, run.exit_status);
  EXPECT_TRUE(std::regex_match(
      run.standard_output,
      std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << run.standard_output;
  std::string score = ReadBytes(fbb + "/SCORES.SC");
  ASSERT_TRUE(score.starts_with(old_text));
  auto taken = WholeReportsIn(std::string_view(score).substr(old_text.size()),
                              {reports});
  ASSERT_TRUE(taken) << "not a run of whole reports";
  std::size_t fitted = (*taken)[0].size();
  EXPECT_EQ(FirstReports(fitted), (*taken)[0]);
  EXPECT_GT(fitted, 0u);
  EXPECT_LT(fitted, reports.size());
  EXPECT_EQ(filler, ReadBytes(fbb + "/FILLER"));
  EXPECT_EQ(report_text, ReadBytes(report_path));

  // With the disk still full, the next run stops with 101 too and leaves
  // the score file as it was.
  run = RunProgram({report_path}, {"FBB=" + fbb});
  EXPECT_EQ(101, run.exit_status);
  EXPECT_EQ(score, ReadBytes(fbb + "/SCORES.SC"));
}

}  // namespace
}  // namespace tallymoor
