// fault_injection_test.cc: every file operation of a filing run fails in
// turn, alone or from then on, and the run must leave only whole reports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/entry.h"
#include "faulty_files.h"
#include "platform/process.h"
#include "run_program.h"

namespace tallymoor {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A report as it must land in its score file.
struct Filed {
  std::string file;
  std::string bytes;
};

struct Scenario {
  const char* name;
  std::map<std::string, std::string> existing;  ///< score files before
  std::map<std::string, std::string> cut;  ///< after the Ctrl-Z cut, if any
  std::string report;                      ///< the report file
  std::vector<Filed> filed;                ///< in the order they are filed
};

const std::string k300(300, 'w');
const std::string k255(255, 'w');
const std::string kLong = "player " + std::string(120, 'p') + " 9999";

Scenario OneReport() {
  return {"one report",
          {},
          {},
          Joined({"header line", "GO_HIGHSCORE : TETRIS.SC", kLong,
                  "player two 0012", "STOP_HIGHSCORE", "footer"}),
          {{"TETRIS.SC", Joined({"GO_HIGHSCORE : TETRIS.SC", kLong,
                                 "player two 0012", "STOP_HIGHSCORE"})}}};
}

Scenario SeveralFiles() {
  std::string old_pacman = Joined({"old pacman report"});
  return {"several reports to several files",
          {{"PACMAN.SC", old_pacman}},
          {},
          Joined({"noise", "GO_HIGHSCORE : TETRIS.SC", kLong, "STOP_HIGHSCORE",
                  "between", "go_highscore : PACMAN.SC", k300, "ghost 77",
                  "stop_highscore", "GO_HIGHSCORE : TETRIS.SC", "second tetris",
                  kLong, "GO_HIGHSCORE : CHESS.SC  rated", "mate in 3", kLong}),
          {{"TETRIS.SC",
            Joined({"GO_HIGHSCORE : TETRIS.SC", kLong, "STOP_HIGHSCORE"})},
           {"PACMAN.SC", Joined({"go_highscore : PACMAN.SC", k255, "ghost 77",
                                 "stop_highscore"})},
           {"TETRIS.SC",
            Joined({"GO_HIGHSCORE : TETRIS.SC", "second tetris", kLong})},
           {"CHESS.SC",
            Joined({"GO_HIGHSCORE : CHESS.SC  rated", "mate in 3", kLong})}}};
}

Scenario TrailingCtrlZ() {
  std::string kept = Joined({"old line 1", "old line 2"});
  return {"a report into a file ending in Ctrl-Z",
          {{"SCORES.SC", kept + "\x1a\x1a junk after"}},
          {{"SCORES.SC", kept}},
          Joined({"GO_HIGHSCORE : SCORES.SC", kLong, "last", "STOP_HIGHSCORE"}),
          {{"SCORES.SC", Joined({"GO_HIGHSCORE : SCORES.SC", kLong, "last",
                                 "STOP_HIGHSCORE"})}}};
}

// The exit status the error mapping gives when `fault` strikes `op`.
int ExpectedStatus(Fault fault, FileOp op) {
  switch (fault) {
    case Fault::kNoSpace:
    case Fault::kShortWrite:
      return 101;
    case Fault::kAccessDenied:
      return 5;
    case Fault::kTooManyFiles:
      return 4;
    case Fault::kIoError:
      if (op == FileOp::kRead) return 161;
      if (op == FileOp::kWrite || op == FileOp::kClose) return 160;
      return 162;
  }
  return -1;
}

// Failures while looking for and cutting a trailing Ctrl-Z are ignored: the
// text then simply goes on after the file's last byte.
bool Ignored(FileOp op) {
  return op == FileOp::kReadAt || op == FileOp::kTruncate;
}

struct Outcome {
  int status = -1;
  std::string standard_output;
};

// Files the scenario's report file in a forked child under `files`, so that
// IoStop ends the child and not the test.
Outcome FileInChild(const std::string& report_path, const std::string& fbb,
                    OsFiles& files) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    // The child ends with the run: the test process's own exit handlers (a
    // sanitizer build's leak check among them) are not its business.
    on_exit([](int status, void*) { _exit(status); }, nullptr);
    UseFiles(&files);
    EndRun(RunEntry({report_path}, {"FBB=" + fbb}));
  }
  close(out[1]);
  Outcome outcome;
  char chunk[512];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
    outcome.standard_output.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// True when `actual` is what FBB's directory holds once the first `m`
// reports are filed whole and nothing of the others, allowing for what
// report m may have begun: a new file created empty, a Ctrl-Z cut, and,
// when a cut back was refused, part of report m.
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
    std::string reports;
    bool opened = false;
    for (std::size_t i = 0; i < m; ++i) {
      if (s.filed[i].file == name) {
        reports += s.filed[i].bytes;
        opened = true;
      }
    }
    bool next = m < s.filed.size() && s.filed[m].file == name;
    auto found = actual.find(name);
    std::optional<std::string> now;
    if (found != actual.end()) now = found->second;

    std::vector<std::optional<std::string>> bases;
    auto old = s.existing.find(name);
    if (old == s.existing.end()) {
      if (opened || next) bases.push_back(std::string());
      if (!opened) bases.push_back(std::nullopt);
    } else if (opened || next) {
      auto cut = s.cut.find(name);
      bases.push_back(cut != s.cut.end() ? cut->second : old->second);
      if (tail_fault || !opened) bases.push_back(old->second);
    } else {
      bases.push_back(old->second);
    }
    bool fits = false;
    for (const std::optional<std::string>& base : bases) {
      if (!base) {
        fits = fits || !now;
        continue;
      }
      if (!now) continue;
      std::string whole = *base + reports;
      if (*now == whole) fits = true;
      // Only a refused cut may leave the beginning of report m behind.
      if (cut_refused && next && now->starts_with(whole) &&
          s.filed[m].bytes.starts_with(now->substr(whole.size()))) {
        fits = true;
      }
    }
    if (!fits) return false;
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

struct Totals {
  std::size_t runs = 0;
  std::size_t faults = 0;
  std::size_t torn_by_refused_cut = 0;
};

// Runs the scenario with `fault` striking the k-th operation, alone and
// persistent, for k = 1, 2, ... until a run meets no fault.
void Sweep(const Scenario& s, Fault fault, bool persistent, Totals& totals) {
  for (std::size_t k = 1;; ++k) {
    ASSERT_LT(k, 1000u) << "the run never stops meeting faults";
    SCOPED_TRACE(testing::Message()
                 << s.name << ", " << FaultName(fault)
                 << (persistent ? " from" : " at") << " operation " << k);
    TempDir root;
    std::string fbb = root / "fbb";
    fs::create_directory(fbb);
    std::string report_path = root / "report.txt";
    WriteBytes(report_path, s.report);
    for (const auto& [name, bytes] : s.existing)
      WriteBytes(fbb + "/" + name, bytes);

    SharedFaultRecord record;
    FaultyFiles files(fault, k, persistent, *record);
    Outcome outcome = FileInChild(report_path, fbb, files);
    ++totals.runs;
    totals.faults += record->injected;

    EXPECT_EQ(s.report, ReadBytes(report_path));
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(root.path())) {
      top.insert(entry.path().filename().string());
    }
    EXPECT_EQ((std::set<std::string>{"fbb", "report.txt"}), top);
    std::map<std::string, std::string> actual;
    for (const auto& entry : fs::directory_iterator(fbb)) {
      ASSERT_TRUE(entry.is_regular_file()) << entry.path();
      actual[entry.path().filename().string()] =
          ReadBytes(entry.path().string());
    }

    std::optional<FileOp> deciding;
    bool tail_fault = false;
    std::size_t kept = std::min(record->injected, FaultRecord::kKept);
    for (std::size_t i = 0; i < kept && !deciding; ++i) {
      if (Ignored(record->struck[i])) {
        tail_fault = true;
      } else {
        deciding = record->struck[i];
      }
    }
    if (!deciding) {
      EXPECT_EQ(0, outcome.status);
      EXPECT_EQ("", outcome.standard_output);
      EXPECT_TRUE(
          HoldsWholeReports(s, s.filed.size(), actual, tail_fault, false))
          << Describe(actual);
    } else {
      int expected = ExpectedStatus(fault, *deciding);
      SCOPED_TRACE(testing::Message()
                   << "stopped by " << FileOpName(*deciding));
      EXPECT_EQ(expected, outcome.status);
      char number[8];
      std::snprintf(number, sizeof number, "%03d", expected);
      EXPECT_TRUE(
          std::regex_match(outcome.standard_output,
                           std::regex(std::string("Runtime error ") + number +
                                      " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
          << testing::PrintToString(outcome.standard_output);
      bool whole = false;
      for (std::size_t m = 0; m <= s.filed.size() && !whole; ++m) {
        whole =
            HoldsWholeReports(s, m, actual, tail_fault, record->cut_refused);
        if (whole && record->cut_refused &&
            !HoldsWholeReports(s, m, actual, tail_fault, false)) {
          ++totals.torn_by_refused_cut;
        }
      }
      EXPECT_TRUE(whole) << Describe(actual);
    }
    if (record->injected == 0) break;
  }
}

const Fault kAllFaults[] = {Fault::kNoSpace, Fault::kIoError,
                            Fault::kAccessDenied, Fault::kTooManyFiles,
                            Fault::kShortWrite};

class FaultInjection : public testing::TestWithParam<Scenario (*)()> {};

TEST_P(FaultInjection, LeavesOnlyWholeReports) {
  Scenario s = GetParam()();
  Totals totals;
  for (Fault fault : kAllFaults) {
    for (bool persistent : {false, true}) {
      std::size_t runs_before = totals.runs;
      Sweep(s, fault, persistent, totals);
      std::size_t runs = totals.runs - runs_before;
      std::printf("[ faults   ] %s, %s %s: %zu runs, k = 1 to %zu faulted\n",
                  s.name, FaultName(fault),
                  persistent ? "from k on" : "at k alone", runs, runs - 1);
    }
  }
  std::printf(
      "[ faults   ] %s: %zu runs, %zu faults injected, %zu torn by a "
      "refused cut\n",
      s.name, totals.runs, totals.faults, totals.torn_by_refused_cut);
  RecordProperty("runs", static_cast<int>(totals.runs));
  RecordProperty("faults", static_cast<int>(totals.faults));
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
