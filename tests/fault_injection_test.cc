// fault_injection_test.cc: every file operation of a filing run fails in
// turn, alone or from then on, and the run must leave only whole reports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/entry.h"
#include "fake_files.h"
#include "fake_run.h"
#include "fault_scenarios.h"
#include "platform/process.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

// What one score file gets of a scenario's reports, for a run that filed
// its first `m` reports whole and then stopped.
struct FileShare {
  ReportList reports;     ///< every report the scenario files there, in order
  std::size_t whole = 0;  ///< how many of them are among the first m
  bool begun = false;     ///< report m goes there: the run may have begun it
};

FileShare ShareOf(const Scenario& s, const std::string& name, std::size_t m) {
  FileShare share;
  for (std::size_t i = 0; i < s.filed.size(); ++i) {
    if (s.filed[i].file != name) continue;
    if (i < m) ++share.whole;
    if (i == m) share.begun = true;
    share.reports.push_back(s.filed[i].bytes);
  }
  return share;
}

// What the file may hold before the first of its reports (nothing: the
// file is not there). A new file is created empty once a report begins;
// an existing one is cut at its Ctrl-Z then, and a begun first report may
// have stopped before the cut.
std::vector<std::optional<std::string>> StartsOf(const Scenario& s,
                                                 const std::string& name,
                                                 const FileShare& share) {
  bool touched = share.whole > 0 || share.begun;
  auto old = s.existing.find(name);
  if (old == s.existing.end()) {
    std::vector<std::optional<std::string>> starts;
    if (touched) starts.push_back(std::string());
    if (share.whole == 0) starts.push_back(std::nullopt);
    return starts;
  }
  if (!touched) return {old->second};
  auto cut = s.cut.find(name);
  std::vector<std::optional<std::string>> starts{
      cut != s.cut.end() ? cut->second : old->second};
  if (share.whole == 0) starts.push_back(old->second);
  return starts;
}

// True when `rest` is exactly the file's first `share.whole` reports.
bool IsWholeReports(std::string_view rest, const FileShare& share) {
  auto taken = WholeReportsIn(rest, {share.reports});
  return taken && (*taken)[0] == FirstReports(share.whole);
}

// True when `rest` is the file's whole reports followed by a beginning of
// `begun`, the report the run was writing: what a refused cut leaves.
bool IsWholeReportsThenBeginning(std::string_view rest, const FileShare& share,
                                 std::string_view begun) {
  for (std::size_t torn = 1; torn <= rest.size(); ++torn) {
    std::string_view tail = rest.substr(rest.size() - torn);
    if (begun.starts_with(tail) &&
        IsWholeReports(rest.substr(0, rest.size() - torn), share)) {
      return true;
    }
  }
  return false;
}

// True when `now` (nothing: the file is not there) is what score file
// `name` holds once the first `m` reports are filed whole and nothing of
// the others: one of its starts, then its whole reports, and, only when
// a cut back was refused, the beginning of report m.
bool FileHoldsWholeReports(const Scenario& s, const std::string& name,
                           std::size_t m, const std::optional<std::string>& now,
                           bool cut_refused) {
  FileShare share = ShareOf(s, name, m);
  for (const std::optional<std::string>& start : StartsOf(s, name, share)) {
    if (!start || !now) {
      if (!start && !now) return true;
      continue;
    }
    if (!now->starts_with(*start)) continue;
    std::string_view rest = std::string_view(*now).substr(start->size());
    if (IsWholeReports(rest, share)) return true;
    if (cut_refused && share.begun &&
        IsWholeReportsThenBeginning(rest, share, s.filed[m].bytes)) {
      return true;
    }
  }
  return false;
}

// True when every file the scenario names holds its first `m` reports, and
// no other file is there.
bool HoldsWholeReports(const Scenario& s, std::size_t m,
                       const std::map<std::string, std::string>& actual,
                       bool cut_refused) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : s.existing) names.insert(name);
  for (const Filed& f : s.filed) names.insert(f.file);
  for (const auto& [name, bytes] : actual) {
    if (!names.count(name)) return false;
  }
  for (const std::string& name : names) {
    auto found = actual.find(name);
    std::optional<std::string> now;
    if (found != actual.end()) now = found->second;
    if (!FileHoldsWholeReports(s, name, m, now, cut_refused)) {
      return false;
    }
  }
  return true;
}

std::string Describe(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, bytes] : files) {
    text += name + ": " + testing::PrintToString(bytes) + "\n";
  }
  return text;
}

// How the faults struck a run: the one that stopped it (the first that is
// not ignored), and whether a cut back failed after it.
struct Strikes {
  std::optional<Struck> deciding;
  bool cut_refused = false;
};

Strikes ReadStrikes(const std::vector<Struck>& struck) {
  Strikes strikes;
  for (const Struck& one : struck) {
    if (strikes.deciding) {
      strikes.cut_refused |= one.op == FileOp::kTruncate;
    } else if (!Answered(one)) {
      strikes.deciding = one;
    }
  }
  return strikes;
}

// Runs the scenario with `fault` striking the k-th operation, alone and
// persistent, for k = 1, 2, ... until a run meets no fault.
void Sweep(const Scenario& s, Fault fault, bool persistent) {
  for (std::size_t k = 1;; ++k) {
    ASSERT_LT(k, 1000u) << "the run never stops meeting faults";
    SCOPED_TRACE(testing::Message()
                 << s.name << ", " << FaultName(fault)
                 << (persistent ? " from" : " at") << " operation " << k);
    FakeRun outcome = RunScenario(s, Injection{fault, k, persistent});

    std::map<std::string, std::string> actual;
    for (auto& [path, bytes] : outcome.files) {
      if (path == kFbb) continue;
      if (path == kReportPath) {
        EXPECT_EQ(s.report, bytes);
      } else {
        ASSERT_TRUE(path.starts_with(kFbb + "/")) << path;
        actual[path.substr(kFbb.size() + 1)] = bytes;
      }
    }
    auto [deciding, cut_refused] = ReadStrikes(outcome.struck);
    if (!deciding) {
      EXPECT_EQ(0, outcome.status);
      EXPECT_EQ("", outcome.standard_output);
      EXPECT_TRUE(HoldsWholeReports(s, s.filed.size(), actual, false))
          << Describe(actual);
    } else {
      // A short write reports no error of its own: the run finds the disk
      // full.
      int expected = deciding->error != 0 ? deciding->error : 101;
      SCOPED_TRACE(testing::Message()
                   << "stopped by " << FileOpName(deciding->op));
      EXPECT_EQ(expected, outcome.status);
      EXPECT_TRUE(std::regex_match(
          outcome.standard_output,
          std::regex("Runtime error " +
                     std::to_string(1000 + expected).substr(1) +
                     " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
          << testing::PrintToString(outcome.standard_output);
      bool whole = false;
      for (std::size_t m = 0; m <= s.filed.size() && !whole; ++m) {
        whole = HoldsWholeReports(s, m, actual, cut_refused);
      }
      EXPECT_TRUE(whole) << Describe(actual);
    }
    if (outcome.struck.empty()) break;
  }
}

const Fault kAllFaults[] = {Fault::kNoSpace, Fault::kIoError,
                            Fault::kAccessDenied, Fault::kTooManyFiles,
                            Fault::kShortWrite};

class FaultInjection : public testing::TestWithParam<Scenario (*)()> {};

TEST_P(FaultInjection, LeavesOnlyWholeReports) {
  Scenario s = GetParam()();
  for (Fault fault : kAllFaults) {
    for (bool persistent : {false, true}) Sweep(s, fault, persistent);
  }
}

std::string ScenarioName(const testing::TestParamInfo<Scenario (*)()>& info) {
  const char* const kNames[] = {"OneReport", "SeveralFiles", "TrailingCtrlZ",
                                "AlternatingFiles", "CrashLeftover"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultInjection,
                         testing::Values(&OneReport, &SeveralFiles,
                                         &TrailingCtrlZ, &AlternatingFiles,
                                         &CrashLeftover),
                         ScenarioName);

}  // namespace
}  // namespace tallymoor
