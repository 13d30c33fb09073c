// concurrency_test.cc: many runs of the program filing into the same score
// files at once must neither lose, repeat nor mix a report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "textfile/line_file.h"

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
std::string Report(const std::string& file, const std::string& id) {
  std::string name = file + std::string(9 - file.size(), ' ');
  std::string bytes = "GO_HIGHSCORE : " + name + " " + id + "\r\n";
  for (int line = 0; line < 4; ++line) {
    bytes += id + " line " + std::to_string(line) + " " +
             std::string(50, static_cast<char>('a' + line)) + "\r\n";
  }
  return bytes + "STOP_HIGHSCORE " + id + "\r\n";
}

// Splits a score file after `base` into its reports by their GO lines and
// counts each report found whole; anything else is recorded as torn.
void CountReports(const std::string& bytes, const std::string& base,
                  const std::string& file,
                  const std::map<std::string, std::string>& expected,
                  std::map<std::string, int>& seen, int& torn) {
  ASSERT_TRUE(bytes.starts_with(base)) << file << " lost its old text";
  std::size_t at = base.size();
  while (at < bytes.size()) {
    std::size_t id_at = at + 25;
    std::size_t id_end = bytes.find("\r\n", at);
    if (id_end == std::string::npos || id_end <= id_at) {
      ++torn;
      return;
    }
    auto found = expected.find(bytes.substr(id_at, id_end - id_at));
    if (found == expected.end() ||
        bytes.compare(at, found->second.size(), found->second) != 0) {
      ++torn;
      return;
    }
    ++seen[found->first];
    at += found->second.size();
  }
}

TEST(ConcurrentRuns, EveryReportLandsOnceAndWhole) {
  TempDir root;
  std::string fbb = root / "fbb";
  std::filesystem::create_directory(fbb);
  const std::string old1 = "old one\r\n";
  const std::string old2 = "old two\r\n";
  WriteBytes(fbb + "/OLD1.SC", old1 + "\x1a");
  WriteBytes(fbb + "/OLD2.SC", old2);

  std::map<std::string, std::map<std::string, std::string>> expected;
  std::vector<std::string> report_paths;
  for (int run = 0; run < kRuns; ++run) {
    std::string bytes = "report file of run " + std::to_string(run) + "\r\n";
    for (int report = 0; report < kReportsPerRun; ++report) {
      std::string file = kScoreFiles[(run + report) % 3];
      std::string id = ReportId(run, report);
      std::string one = Report(file, id);
      expected[file][id] = one;
      bytes += one + "between reports\r\n";
    }
    report_paths.push_back(root / ("report" + std::to_string(run) + ".txt"));
    WriteBytes(report_paths.back(), bytes);
  }

  std::vector<ProgramRun> runs(kRuns);
  std::latch start(kRuns);
  std::vector<std::thread> threads;
  for (int run = 0; run < kRuns; ++run) {
    threads.emplace_back([&, run] {
      start.arrive_and_wait();
      runs[run] = RunProgram({report_paths[run]}, {"FBB=" + fbb});
    });
  }
  for (std::thread& thread : threads) thread.join();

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
  int reports = 0;
  for (const auto& [file, base] : bases) {
    SCOPED_TRACE(file);
    std::map<std::string, int> seen;
    int torn = 0;
    CountReports(files[file], base, file, expected[file], seen, torn);
    EXPECT_EQ(0, torn);
    EXPECT_EQ(expected[file].size(), seen.size());
    for (const auto& [id, count] : seen) EXPECT_EQ(1, count) << id;
    reports += static_cast<int>(seen.size());
  }
  EXPECT_EQ(kRuns * kReportsPerRun, reports);
  std::printf("[ together ] %d runs at once, %d reports filed whole\n", kRuns,
              reports);
}

// Another run may create the score file between this run's existence test
// and its open: the open must then keep what that run wrote.
TEST(ConcurrentRuns, CreationKeepsAFileMadeAnInstantEarlier) {
  TempDir dir;
  std::string path = dir / "NEW.SC";
  WriteBytes(path, "theirs\r\n\x1a");
  LineFile file;
  CreateFile(file, path);
  WriteLine(file, Text255("mine"));
  CloseFile(file);
  EXPECT_EQ("theirs\r\nmine\r\n", ReadBytes(path));
}

}  // namespace
}  // namespace tallymoor
