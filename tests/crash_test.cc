// crash_test.cc: a crash or power cut right after a filing run, in the
// manner of a database's crash tests. The in-memory layer keeps apart what
// each file has synced and what it has only written; a crash keeps what
// was synced and any prefix, to the byte, of what was written since, and
// loses a new file whose name was never synced. Every run of the fault
// sweeps is crashed in every such way: after a run that ended 0 no filed
// report may be lost, after a failure only whole reports may be left.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "fake_files.h"
#include "fake_run.h"
#include "fault_scenarios.h"
#include "filing/fbb_dir.h"
#include "filing/file_reports.h"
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

// Crashes the run's files every way the layer allows and checks each
// state. `stopped`: the run ended on a failure; `cut_unsure`: a fault also
// struck the cut-back or its sync, so the report being written may stay
// in part, as it may without a crash. A crash may lose a new file that was
// left empty, and undo a Ctrl-Z cut that no report followed.
void CheckEveryCrash(const Scenario& s, const FakeRun& run, bool stopped,
                     bool cut_unsure) {
  for (const auto& [path, bytes] : run.files) {
    if (path == kFbb || path == kReportPath) continue;
    std::string name = path.substr(kFbb.size() + 1);
    std::optional<std::size_t> before =
        WholeReportsFiled(s, name, bytes, false);
    // Where the stop could not cut back its report, a whole last report
    // may be that one, which was never synced; a torn one certainly is.
    std::size_t may_lose = before && cut_unsure ? 1 : 0;
    if (!before && cut_unsure) before = WholeReportsFiled(s, name, bytes, true);
    ASSERT_TRUE(before) << name << " holds " << Shown(bytes);
    for (const std::optional<std::string>& state :
         CrashStates(bytes, run.durability.at(path))) {
      SCOPED_TRACE(name + " after the crash: " + Shown(state));
      if (!stopped) {
        // Status 0: every report is on the disk, so nothing changes.
        EXPECT_EQ(bytes, state);
      } else {
        // A failure: the cut-back is on the disk too, so whole reports
        // stay, each the run filed before it stopped among them, unless
        // the stop could not cut back its report: that one may then stay
        // in part, or go.
        std::optional<std::size_t> after =
            WholeReportsFiled(s, name, state, cut_unsure);
        ASSERT_TRUE(after);
        EXPECT_GE(*after + may_lose, *before);
      }
    }
  }
}

// Runs the scenario with `fault` striking the k-th operation it can,
// alone or from then on, for k = 1, 2, ... until a run meets no fault,
// and crashes each run.
void CrashEverySweptRun(const Scenario& s, Fault fault, bool persistent) {
  for (std::size_t k = 1;; ++k) {
    ASSERT_LT(k, 1000u) << "the run never stops meeting faults";
    SCOPED_TRACE(testing::Message()
                 << s.name << ", " << FaultName(fault)
                 << (persistent ? " from" : " at") << " operation " << k);
    FakeRun run = RunScenario(s, Injection{fault, k, persistent});
    // A failed read in the search for a trailing Ctrl-Z is ignored; the
    // first other fault stops the run.
    bool stopped = false, cut_unsure = false;
    for (const Struck& struck : run.struck) {
      if (stopped) {
        cut_unsure = cut_unsure || struck.op == FileOp::kTruncate ||
                     struck.op == FileOp::kSync;
      } else {
        stopped = struck.op != FileOp::kReadAt;
      }
    }
    ASSERT_EQ(stopped, run.status != 0) << run.standard_output;
    CheckEveryCrash(s, run, stopped, cut_unsure);
    if (run.struck.empty() || testing::Test::HasFatalFailure()) break;
  }
}

class CrashAfterRun : public testing::TestWithParam<NamedScenario> {};

TEST_P(CrashAfterRun, KeepsEveryFiledReportAndOnlyWholeOnes) {
  Scenario s = GetParam().make();
  for (Fault fault : {Fault::kNoSpace, Fault::kIoError, Fault::kAccessDenied,
                      Fault::kTooManyFiles, Fault::kShortWrite}) {
    for (bool persistent : {false, true}) {
      CrashEverySweptRun(s, fault, persistent);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashAfterRun,
                         testing::ValuesIn(kFaultScenarios),
                         [](const testing::TestParamInfo<NamedScenario>& info) {
                           return std::string(info.param.test_name);
                         });

// The crash model itself: what a crash can leave of a file.
TEST(CrashStates, KeepWhatWasSyncedAndAnyPrefixOfTheRest) {
  Durability d;
  d.synced = "AB";
  d.changes = {{false, 2, "cd"}, {true, 1, ""}, {false, 1, "X"}};
  using States = std::vector<std::optional<std::string>>;
  EXPECT_EQ((States{"A", "AB", "ABc", "ABcd", "AX"}), CrashStates("AX", d));
  d.name_synced = false;
  d.changes.clear();
  EXPECT_EQ((States{std::nullopt, "AX"}), CrashStates("AX", d));
}

// One sync per report, before the close that ends its lock, however many
// reports a file gets, and one of the directory for each file created.
TEST(SyncCalls, OncePerReportAndOnceForTheDirectoryOfEachNewFile) {
  FakeFiles files;
  files.entries[kFbb].directory = true;
  files.entries[kFbb + "/OLD.SC"].bytes = "old\r\n";
  std::string report;
  for (int i = 0; i < 5; ++i) {
    report += "GO_HIGHSCORE : OLD.SC\r\nx\r\nSTOP_HIGHSCORE\r\n";
  }
  // Ended by the next GO line, and by the end of the report file.
  report += "GO_HIGHSCORE : NEW.SC\r\ny\r\nGO_HIGHSCORE : NEW2.SC\r\nz\r\n";
  files.entries[kReportPath].bytes = report;
  StoreFbbDir(kFbb);
  FileReports(files, kReportPath);
  EXPECT_EQ(7u, files.Calls(FileOp::kSync));
  EXPECT_EQ(2u, files.Calls(FileOp::kSyncDirectory));
  EXPECT_EQ(0u, files.OpenHandles());
  for (const auto& [path, entry] : files.entries) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(entry.durability.changes.empty());
    EXPECT_TRUE(entry.durability.name_synced);
  }
}

}  // namespace
}  // namespace tallymoor
