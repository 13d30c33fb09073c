// concurrency_test.cc: many runs of the program filing into the same score
// files at once must neither lose, repeat nor mix a report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_texts.h"
#include "run_program.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

constexpr int kRuns = 32;
constexpr int kReportsPerRun = 50;
const char* const kScoreFiles[] = {"OLD1.SC", "OLD2.SC", "NEW.SC"};

std::string ReportId(int run, int report) {
  char id[32];
  std::snprintf(id, sizeof id, "run %02d report %02d", run, report);
  return id;
}

// A report long enough to need several buffer loads, so that two runs
// writing at once without a lock would mix their bytes.
std::string LongReport(const std::string& file, const std::string& id) {
  std::string lines;
  for (int line = 0; line < 4; ++line) {
    lines += (line > 0 ? "\r\n" : "") + id + " line " + std::to_string(line) +
             " " + std::string(50, static_cast<char>('a' + line));
  }
  return Report(file + std::string(9 - file.size(), ' ') + " " + id, lines);
}

TEST(ConcurrentRuns, EveryReportLandsOnceAndWhole) {
  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  const std::string old1 = "old one\r\n";
  const std::string old2 = "old two\r\n";
  WriteBytes(fbb + "/OLD1.SC", old1 + "\x1a");
  WriteBytes(fbb + "/OLD2.SC", old2);

  // Per score file, each run's reports to it in the run's order.
  std::map<std::string, std::vector<ReportList>> expected;
  std::vector<std::string> report_paths;
  for (const char* file : kScoreFiles) expected[file].resize(kRuns);
  for (int run = 0; run < kRuns; ++run) {
    std::string bytes = "report file of run " + std::to_string(run) + "\r\n";
    for (int report = 0; report < kReportsPerRun; ++report) {
      std::string file = kScoreFiles[(run + report) % 3];
      std::string one = LongReport(file, ReportId(run, report));
      expected[file][run].push_back(one);
      bytes += one + "between reports\r\n";
    }
    report_paths.push_back(root / ("report" + std::to_string(run) + ".txt"));
    WriteBytes(report_paths.back(), bytes);
  }

  std::vector<ProgramRun> runs = RunAllAtOnce(report_paths, fbb);

  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(0, runs[run].exit_status);
    EXPECT_EQ("", runs[run].standard_output);
    EXPECT_EQ("", runs[run].console);
  }
  std::map<std::string, std::string> files = DirectoryFiles(fbb);
  ASSERT_EQ(3u, files.size());
  const std::map<std::string, std::string> bases = {
      {"OLD1.SC", old1}, {"OLD2.SC", old2}, {"NEW.SC", ""}};
  for (const auto& [file, base] : bases) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(files[file].starts_with(base)) << "old text lost";
    auto taken = WholeReportsIn(
        std::string_view(files[file]).substr(base.size()), expected[file]);
    ASSERT_TRUE(taken) << "a report torn or mixed";
    for (int run = 0; run < kRuns; ++run) {
      EXPECT_EQ(FirstReports(expected[file][run].size()), (*taken)[run])
          << "run " << run << ": a report lost or repeated";
    }
  }
}

}  // namespace
}  // namespace tallymoor
