// crash_test.cc: a crash or power cut right after a filing run, in the
// manner of a database's crash tests. The in-memory layer keeps apart what
// each file has synced and what it has only written; a crash keeps what
// was synced and any prefix, to the byte, of what was written since, or
// the file's new length with only some of those writes on the disk and NUL
// bytes for the others, and loses a new file whose name was never synced.
// Every run of the fault sweeps is crashed in every such way, on a disk
// that honours a directory's sync and on one that, as FAT, does not: after
// a run that ended 0 no filed report may be lost, after a failure only
// whole reports may be left, each filed before it among them, and where
// the disk refused a sync only the file's text from before the run is
// sure. A sync that failed leaves what a crash during the run leaves. The
// next run on each crashed file must file its report right after the
// text it finds, where every DOS reader sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_files.h"
#include "fake_run.h"
#include "fault_scenarios.h"
#include "filing/fbb_dir.h"
#include "filing/file_reports.h"
#include "reference_rules.h"
#include "textfile/line_file.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

// The number of reports the scenario files into `name` that `state` holds
// after the file's old text (as it was, or after its Ctrl-Z cut), whole
// and in order; with `torn` the beginning of the next one may follow.
// Nothing when it holds anything else. A new file may be missing.
std::optional<std::size_t> WholeReportsFiled(
    const Scenario& s, const std::string& name,
    const std::optional<std::string>& state, bool torn) {
  ReportList reports;
  for (const Filed& f : s.filed) {
    if (f.file == name) reports.push_back(f.bytes);
  }
  std::vector<std::string> bases;
  if (auto old = s.existing.find(name); old != s.existing.end()) {
    bases.push_back(old->second);
    if (auto cut = s.cut.find(name); cut != s.cut.end()) {
      bases.push_back(cut->second);
    }
  } else if (!state) {
    return 0;
  } else {
    bases.push_back("");
  }
  if (!state) return std::nullopt;
  for (const std::string& base : bases) {
    if (!state->starts_with(base)) continue;
    std::string_view rest = std::string_view(*state).substr(base.size());
    for (std::size_t tail = 0; tail <= (torn ? rest.size() : 0); ++tail) {
      auto taken =
          WholeReportsIn(rest.substr(0, rest.size() - tail), {reports});
      if (!taken) continue;
      std::size_t count = (*taken)[0].size();
      if ((*taken)[0] != FirstReports(count)) continue;
      if (tail == 0 ||
          (count < reports.size() &&
           reports[count].starts_with(rest.substr(rest.size() - tail))))
        return count;
    }
  }
  return std::nullopt;
}

std::string Shown(const std::optional<std::string>& state) {
  return state ? testing::PrintToString(*state) : "(no file)";
}

const std::string kNextReport =
    "GO_HIGHSCORE : NEXT.SC\r\nnext 1\r\nSTOP_HIGHSCORE\r\n";

// The next run on a crashed file: its report follows the text it finds,
// NUL bytes and Ctrl-Z at the end cut off, and where that text ends with a
// whole line, the report is the last thing a reader that stops at Ctrl-Z
// reads. (After a torn line's beginning, which a crash of a run whose sync
// failed can leave, its GO line goes on that line.)
void CheckNextRun(const std::string& crashed) {
  FakeFiles files;
  files.entries["/fbb/X.SC"].bytes = crashed;
  LineFile file(files);
  OpenForAppend(file, "/fbb/X.SC");
  for (const std::string& line : ReferenceLines(kNextReport))
    WriteLine(file, Text255(line));
  CloseFile(file);
  const std::string& after = files.entries["/fbb/X.SC"].bytes;
  std::string text = crashed.substr(0, ReferenceTextEnd(crashed));
  EXPECT_EQ(text + kNextReport, after);
  if (!text.empty() && !text.ends_with("\r\n")) return;
  std::vector<std::string> lines = ReferenceLines(after);
  std::vector<std::string> next = ReferenceLines(kNextReport);
  ASSERT_GE(lines.size(), next.size());
  EXPECT_EQ(next,
            std::vector<std::string>(
                lines.end() - static_cast<long>(next.size()), lines.end()));
}

// What the disk refused after (or as) the fault that stopped the run.
struct Refusals {
  bool cut = false;   ///< a cut-back: its report may stay in part
  bool sync = false;  ///< a sync: what the run wrote may go in a crash
};

// Crashes the run's files every way the layer allows and checks each
// state. `stopped`: the run ended on a failure. A crash may lose a new
// file that was left empty, and undo a Ctrl-Z cut that no report followed.
void CheckEveryCrash(const Scenario& s, const FakeRun& run, bool stopped,
                     const Refusals& refused) {
  for (const auto& [path, bytes] : run.files) {
    if (path == kFbb || path == kReportPath) continue;
    std::string name = path.substr(kFbb.size() + 1);
    // Where the stop could not cut back its report, it may stay in part.
    std::optional<std::size_t> before =
        WholeReportsFiled(s, name, bytes, refused.cut);
    ASSERT_TRUE(before) << name << " holds " << Shown(bytes);
    for (const std::optional<std::string>& state :
         CrashStates(bytes, run.durability.at(path))) {
      SCOPED_TRACE(name + " after the crash: " + Shown(state));
      if (!stopped) {
        // Status 0: every report is on the disk, so nothing changes.
        EXPECT_EQ(bytes, state);
      } else if (refused.sync || refused.cut) {
        // The disk refused a sync, or a cut-back that was then never
        // synced: the text from before the run stays.
        auto old = s.existing.find(name);
        if (old != s.existing.end()) {
          ASSERT_TRUE(state);
          auto cut = s.cut.find(name);
          EXPECT_TRUE(state->starts_with(cut != s.cut.end() ? cut->second
                                                            : old->second));
        }
      } else {
        // A failure: the cut-back is on the disk too, so whole reports
        // stay, each the run filed before it stopped among them.
        std::optional<std::size_t> after =
            WholeReportsFiled(s, name, state, false);
        ASSERT_TRUE(after);
        EXPECT_GE(*after, *before);
      }
      if (state) CheckNextRun(*state);
    }
  }
}

// Runs the scenario with `fault` striking the k-th operation it can,
// alone or from then on, for k = 1, 2, ... until a run meets no fault,
// and crashes each run.
void CrashEverySweptRun(const Scenario& s, Fault fault, bool persistent,
                        bool fat) {
  for (std::size_t k = 1;; ++k) {
    ASSERT_LT(k, 1000u) << "the run never stops meeting faults";
    SCOPED_TRACE(testing::Message()
                 << s.name << ", " << FaultName(fault)
                 << (persistent ? " from" : " at") << " operation " << k
                 << (fat ? ", on FAT" : ""));
    FakeRun run = RunScenario(s, Injection{fault, k, persistent}, fat);
    bool stopped = false;
    Refusals refused;
    for (const Struck& struck : run.struck) {
      // The cut-backs come after the fault that stopped the run.
      if (stopped) refused.cut = refused.cut || struck.op == FileOp::kTruncate;
      if (!stopped) stopped = !Answered(struck);
      if (!stopped) continue;
      refused.sync = refused.sync || struck.op == FileOp::kSync ||
                     struck.op == FileOp::kSyncDirectory;
    }
    ASSERT_EQ(stopped, run.status != 0) << run.standard_output;
    CheckEveryCrash(s, run, stopped, refused);
    if (run.struck.empty() || testing::Test::HasFatalFailure()) break;
  }
}

class CrashAfterRun : public testing::TestWithParam<NamedScenario> {};

TEST_P(CrashAfterRun, KeepsEveryFiledReportAndOnlyWholeOnes) {
  Scenario s = GetParam().make();
  for (Fault fault : {Fault::kNoSpace, Fault::kIoError, Fault::kAccessDenied,
                      Fault::kTooManyFiles, Fault::kShortWrite}) {
    for (bool persistent : {false, true}) {
      for (bool fat : {false, true}) {
        CrashEverySweptRun(s, fault, persistent, fat);
        if (HasFatalFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashAfterRun,
                         testing::ValuesIn(kFaultScenarios),
                         [](const testing::TestParamInfo<NamedScenario>& info) {
                           return std::string(info.param.test_name);
                         });

// The crash model itself: what a crash can leave of a file.
TEST(CrashStates, KeepWhatWasSyncedAndAnyPrefixOrBlocksOfTheRest) {
  Durability d;
  d.synced = "AB";
  d.changes = {{false, 2, "cd"}, {true, 1, ""}, {false, 1, "X"}};
  using States = std::vector<std::optional<std::string>>;
  using namespace std::string_literals;
  // To the byte in order, or the length of any change with some of the
  // writes up to it lost (NUL bytes in their place).
  EXPECT_EQ((States{"A", "A\0"s, "AB", "AB\0\0"s, "ABc", "ABcd", "AX"}),
            CrashStates("AX", d));
  d.changes = {{false, 2, "cd"}, {false, 4, "ef"}};
  EXPECT_EQ((States{"AB", "AB\0\0"s, "AB\0\0\0\0"s, "AB\0\0ef"s, "ABc", "ABcd",
                    "ABcd\0\0"s, "ABcde", "ABcdef"}),
            CrashStates("ABcdef", d));
  d.name_synced = false;
  d.changes.clear();
  EXPECT_EQ((States{std::nullopt, "AX"}), CrashStates("AX", d));
}

// One sync per score file a run touches, however many reports it gets and
// in whatever order, and one of the directory that the new files are in;
// the lock is given up after each report.
TEST(SyncCalls, OncePerFileAndOnceForTheDirectoryOfTheNewFiles) {
  FakeFiles files;
  files.entries[kFbb].directory = true;
  files.entries[kFbb + "/OLD.SC"].bytes = "old\r\n";
  std::string report;
  for (const char* name : {"OLD.SC", "OLD.SC", "NEW.SC", "OLD.SC", "NEW.SC"})
    report +=
        "GO_HIGHSCORE : " + std::string(name) + "\r\nx\r\nSTOP_HIGHSCORE\r\n";
  // Ended by the next GO line, and by the end of the report file.
  report += "GO_HIGHSCORE : NEW2.SC\r\ny\r\nGO_HIGHSCORE : OLD.SC\r\nz\r\n";
  files.entries[kReportPath].bytes = report;
  StoreFbbDir(kFbb);
  FileReports(files, kReportPath);
  EXPECT_EQ(3u, files.Calls(FileOp::kSync));
  EXPECT_EQ(1u, files.Calls(FileOp::kSyncDirectory));
  EXPECT_EQ(7u, files.Calls(FileOp::kLock));
  EXPECT_EQ(7u, files.Calls(FileOp::kUnlock));
  EXPECT_EQ(0u, files.OpenHandles());
  for (const auto& [path, entry] : files.entries) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(entry.durability.changes.empty());
    EXPECT_TRUE(entry.durability.name_synced);
  }
}

}  // namespace
}  // namespace tallymoor
