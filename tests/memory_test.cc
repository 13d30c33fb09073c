// memory_test.cc: the program's memory does not grow with the size of the
// report file or of a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_program.h"

namespace tallymoor {
namespace {

constexpr std::size_t kMiB = 1 << 20;
// Generous for allocator and page noise, far below any copy of the input.
constexpr long kAllowedGrowthKiB = 4 * 1024;

struct Measured {
  ProgramRun run;
  long peak_kib = 0;
};

Measured FileMeasured(const TempDir& root, const std::string& report_path) {
  std::string peak_path = root / "peak";
  Measured measured;
  // A sanitizer build holds on to freed memory for a while to catch late
  // uses; that memory is not the program's, so it is not held here. Other
  // builds ignore the setting.
  measured.run =
      RunProgram({report_path},
                 {"FBB=" + root.path(), "ASAN_OPTIONS=quarantine_size_mb=0"},
                 {TALLYMOOR_PEAK_MEMORY, peak_path});
  std::FILE* in = std::fopen(peak_path.c_str(), "r");
  if (in != nullptr) {
    if (std::fscanf(in, "%ld", &measured.peak_kib) != 1) measured.peak_kib = 0;
    std::fclose(in);
  }
  return measured;
}

const std::string kReport =
    "GO_HIGHSCORE : SCORES.SC\r\n"
    "a player with a fine score                              1234\r\n"
    "STOP_HIGHSCORE\r\n";

TEST(Memory, StaysFlatFromOneKiBToA256MiBReportFile) {
  TempDir small_root;
  std::string small_report = small_root / "small.txt";
  std::string small_text;
  while (small_text.size() + kReport.size() <= 1024) small_text += kReport;
  WriteBytes(small_report, small_text);
  Measured small = FileMeasured(small_root, small_report);
  ASSERT_EQ(0, small.run.exit_status) << small.run.standard_output;
  EXPECT_EQ(small_text, ReadBytes(small_root / "SCORES.SC"));
  ASSERT_GT(small.peak_kib, 0);

  // 256 MiB: a report with a 1 MiB line, then 4 KiB blocks of a report
  // among lines that belong to none.
  TempDir large_root;
  std::string large_report = large_root / "large.txt";
  std::string block = kReport;
  std::string filler = std::string(90, 'f') + "\r\n";
  while (block.size() + filler.size() <= 4096) block += filler;
  block += std::string(4096 - block.size() - 2, 'g') + "\r\n";
  std::string long_report = "GO_HIGHSCORE : SCORES.SC\r\n" +
                            std::string(kMiB, 'L') + "\r\nSTOP_HIGHSCORE\r\n";
  std::size_t blocks = (256 * kMiB - long_report.size()) / block.size();
  {
    std::ofstream out(large_report, std::ios::binary);
    out << long_report;
    for (std::size_t i = 0; i < blocks; ++i) out << block;
    out << std::string(256 * kMiB - long_report.size() - blocks * block.size(),
                       'e');
    ASSERT_TRUE(out.good());
  }
  ASSERT_EQ(256 * kMiB, std::filesystem::file_size(large_report));
  Measured large = FileMeasured(large_root, large_report);
  ASSERT_EQ(0, large.run.exit_status) << large.run.standard_output;
  std::string score = ReadBytes(large_root / "SCORES.SC");
  std::string long_filed = "GO_HIGHSCORE : SCORES.SC\r\n" +
                           std::string(255, 'L') + "\r\nSTOP_HIGHSCORE\r\n";
  EXPECT_EQ(long_filed.size() + blocks * kReport.size(), score.size());
  EXPECT_TRUE(score.starts_with(long_filed + kReport));
  EXPECT_TRUE(score.ends_with(kReport + kReport));
  std::filesystem::remove(large_report);

  EXPECT_LE(large.peak_kib, small.peak_kib + kAllowedGrowthKiB)
      << "peak " << small.peak_kib << " KiB for 1 KiB, " << large.peak_kib
      << " KiB for 256 MiB";
}

}  // namespace
}  // namespace tallymoor
