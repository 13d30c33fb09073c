// fault_scenarios.h: the filing runs that the fault sweeps and the crash
// test put through their faults, with the reports each must file.
#ifndef TALLYMOOR_TESTS_FAULT_SCENARIOS_H_
#define TALLYMOOR_TESTS_FAULT_SCENARIOS_H_

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fake_files.h"
#include "fake_run.h"

namespace tallymoor {

inline std::string Joined(const std::vector<std::string>& lines) {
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

inline Scenario OneReport() {
  return {"one report",
          {},
          {},
          Joined({"header line", "GO_HIGHSCORE : TETRIS.SC", kLong,
                  "player two 0012", "STOP_HIGHSCORE", "footer"}),
          {{"TETRIS.SC", Joined({"GO_HIGHSCORE : TETRIS.SC", kLong,
                                 "player two 0012", "STOP_HIGHSCORE"})}}};
}

inline Scenario SeveralFiles() {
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

inline Scenario TrailingCtrlZ() {
  std::string kept = Joined({"old line 1", "old line 2"});
  return {"a report into a file ending in Ctrl-Z",
          {{"SCORES.SC", kept + "\x1a\x1a junk after"}},
          {{"SCORES.SC", kept}},
          Joined({"GO_HIGHSCORE : SCORES.SC", kLong, "last", "STOP_HIGHSCORE"}),
          {{"SCORES.SC", Joined({"GO_HIGHSCORE : SCORES.SC", kLong, "last",
                                 "STOP_HIGHSCORE"})}}};
}

inline Scenario AlternatingFiles() {
  std::string old = Joined({"old one"});
  auto report = [](const char* name, const char* line) {
    return Joined(
        {std::string("GO_HIGHSCORE : ") + name, line, "STOP_HIGHSCORE"});
  };
  return {"reports to two files in turn",
          {{"ONE.SC", old}},
          {},
          report("ONE.SC", "1a") + report("TWO.SC", "2a") +
              report("ONE.SC", "1b") + report("TWO.SC", "2b"),
          {{"ONE.SC", report("ONE.SC", "1a")},
           {"TWO.SC", report("TWO.SC", "2a")},
           {"ONE.SC", report("ONE.SC", "1b")},
           {"TWO.SC", report("TWO.SC", "2b")}}};
}

// What a crash while filing into a file that ended in Ctrl-Z left: the
// file's new length, its data lost.
inline Scenario CrashLeftover() {
  std::string kept =
      Joined({"GO_HIGHSCORE : ZZ.SC", "old 1", "STOP_HIGHSCORE"});
  return {
      "a report into a file a crash left NUL bytes at the end of",
      {{"ZZ.SC", kept + "\x1a" + std::string(200, '\0')}},
      {{"ZZ.SC", kept}},
      Joined({"GO_HIGHSCORE : ZZ.SC", "new 2", "STOP_HIGHSCORE"}),
      {{"ZZ.SC", Joined({"GO_HIGHSCORE : ZZ.SC", "new 2", "STOP_HIGHSCORE"})}}};
}

/// True for a fault the run answers without a failure: a lock that fails
/// to go at the end of a report is given up by the close, after the sync;
/// an open short of handles, while the run holds a score file open for its
/// sync besides the report file, gets one back (that file is synced and
/// closed) and is made again. Every other fault stops the run.
inline bool Answered(const Struck& struck) {
  return struck.op == FileOp::kUnlock ||
         (struck.op == FileOp::kOpen && struck.error == 4 &&
          struck.open_handles >= 2);
}

/// Every scenario, under a name fit for a test's.
struct NamedScenario {
  const char* test_name;
  Scenario (*make)();
};
inline const NamedScenario kFaultScenarios[] = {
    {"OneReport", &OneReport},
    {"SeveralFiles", &SeveralFiles},
    {"TrailingCtrlZ", &TrailingCtrlZ},
    {"AlternatingFiles", &AlternatingFiles},
    {"CrashLeftover", &CrashLeftover}};

/// Where a scenario's run stands: FBB's directory and its report file.
const std::string kFbb = "/fbb";
const std::string kReportPath = "/report.txt";

/// Runs the scenario in a child, on its score files as they stood before,
/// with `injection` striking the run; `fat`: on a disk that keeps a file's
/// name with its own sync and not with its directory's.
inline FakeRun RunScenario(const Scenario& s, const Injection& injection,
                           bool fat = false) {
  FakeFiles files;
  files.directory_sync_honoured = !fat;
  files.entries[kFbb].directory = true;
  files.entries[kReportPath].bytes = s.report;
  for (const auto& [name, bytes] : s.existing) {
    files.entries[kFbb + "/" + name].bytes = bytes;
  }
  files.injection = injection;
  return RunInChild(files, kReportPath, kFbb);
}

/// How a test's log shows a scenario.
inline void PrintTo(const NamedScenario& s, std::ostream* out) {
  *out << s.test_name;
}

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FAULT_SCENARIOS_H_
