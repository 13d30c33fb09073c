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

// A failed read while looking for a trailing Ctrl-Z is ignored: the text
// then simply goes on after the file's last byte. A failed cut stops.
bool Ignored(FileOp op) { return op == FileOp::kReadAt; }

// True when `now` (nothing: the file is not there) is what a score file
// holds once the first `m` reports are filed whole and nothing of the
// others, allowing for what report m may have begun: a new file created
// empty, a Ctrl-Z cut, and, when a cut back was refused, part of report m.
bool HoldsWholeReports(const Scenario& s, const std::string& name,
                       std::size_t m, const std::optional<std::string>& now,
                       bool tail_fault, bool cut_refused) {
  ReportList to_file;
  std::size_t filed = 0;
  bool next = false;
  for (std::size_t i = 0; i < s.filed.size(); ++i) {
    if (s.filed[i].file != name) continue;
    if (i < m) ++filed;
    if (i == m) next = true;
    to_file.push_back(s.filed[i].bytes);
  }
  std::vector<std::optional<std::string>> bases;
  auto old = s.existing.find(name);
  if (old == s.existing.end()) {
    if (filed > 0 || next) bases.push_back(std::string());
    if (filed == 0) bases.push_back(std::nullopt);
  } else if (filed > 0 || next) {
    auto cut = s.cut.find(name);
    bases.push_back(cut != s.cut.end() ? cut->second : old->second);
    if (tail_fault || filed == 0) bases.push_back(old->second);
  } else {
    bases.push_back(old->second);
  }
  for (const std::optional<std::string>& base : bases) {
    if (!base || !now) {
      if (!base && !now) return true;
      continue;
    }
    if (!now->starts_with(*base)) continue;
    std::string_view rest = std::string_view(*now).substr(base->size());
    // Only a refused cut may leave the beginning of report m behind.
    for (std::size_t torn = 0; torn <= rest.size(); ++torn) {
      if (torn > 0 && !(cut_refused && next)) break;
      std::string_view tail = rest.substr(rest.size() - torn);
      if (torn > 0 && !s.filed[m].bytes.starts_with(tail)) continue;
      auto taken =
          WholeReportsIn(rest.substr(0, rest.size() - torn), {to_file});
      if (taken && (*taken)[0] == FirstReports(filed)) return true;
    }
  }
  return false;
}

// True when every file the scenario names holds its first `m` reports.
bool HoldsWholeReports(const Scenario& s, std::size_t m,
                       const std::map<std::string, std::string>& actual,
                       bool tail_fault, bool cut_refused) {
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
    if (!HoldsWholeReports(s, name, m, now, tail_fault, cut_refused)) {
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

const std::string kFbb = "/fbb";
const std::string kReportPath = "/report.txt";

// Runs the scenario with `fault` striking the k-th operation, alone and
// persistent, for k = 1, 2, ... until a run meets no fault.
void Sweep(const Scenario& s, Fault fault, bool persistent) {
  for (std::size_t k = 1;; ++k) {
    ASSERT_LT(k, 1000u) << "the run never stops meeting faults";
    SCOPED_TRACE(testing::Message()
                 << s.name << ", " << FaultName(fault)
                 << (persistent ? " from" : " at") << " operation " << k);
    FakeFiles files;
    files.entries[kFbb].directory = true;
    files.entries[kReportPath].bytes = s.report;
    for (const auto& [name, bytes] : s.existing) {
      files.entries[kFbb + "/" + name].bytes = bytes;
    }
    files.injection = Injection{fault, k, persistent};
    FakeRun outcome = RunInChild(files, kReportPath, kFbb);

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
    std::optional<Struck> deciding;
    bool tail_fault = false;
    bool cut_refused = false;
    for (const Struck& struck : outcome.struck) {
      if (deciding) {
        cut_refused = cut_refused || struck.op == FileOp::kTruncate;
      } else if (Ignored(struck.op)) {
        tail_fault = true;
      } else {
        deciding = struck;
      }
    }
    if (!deciding) {
      EXPECT_EQ(0, outcome.status);
      EXPECT_EQ("", outcome.standard_output);
      EXPECT_TRUE(
          HoldsWholeReports(s, s.filed.size(), actual, tail_fault, false))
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
        whole = HoldsWholeReports(s, m, actual, tail_fault, cut_refused);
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
  const char* const kNames[] = {"OneReport", "SeveralFiles", "TrailingCtrlZ"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultInjection,
                         testing::Values(&OneReport, &SeveralFiles,
                                         &TrailingCtrlZ),
                         ScenarioName);

}  // namespace
}  // namespace tallymoor
