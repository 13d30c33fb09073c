// sync_e2e_test.cc: the program's syncs as the system sees them, traced by
// strace: each score file's data synced once in a run, after its last
// write and after its lock was given up, the directory once after files
// were created in it, and a failed sync (injected by strace) a failed
// write; and a failed read of a score file's last 128 bytes a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "program_texts.h"
#include "run_program.h"
#include "textfile/io_stop.h"
#include "textfile/line_file_places.h"

namespace tallymoor {
namespace {

using FileMap = std::map<std::string, std::string>;

const std::string kOld = Report("OLD.SC", "old");

// Where strace cannot trace (not installed, ptrace refused in a container)
// the test is skipped, but never under CI, which has to run it.
bool StraceTraces() {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0) {
    return true;
  }
  const char* ci = std::getenv("CI");
  EXPECT_FALSE(ci != nullptr && std::string(ci) == "true")
      << "strace cannot trace here, and CI must run this test";
  return false;
}

// The sanitizer build's leak check cannot work under ptrace.
const std::vector<std::string> kEnvironment = {"ASAN_OPTIONS=detect_leaks=0"};

struct Traced {
  ProgramRun run;
  std::vector<std::string> calls;  ///< as strace wrote them, one a line
};

Traced RunTraced(const TempDir& root, const std::vector<std::string>& strace) {
  std::string trace = root / "trace";
  std::vector<std::string> prefix = {"timeout", "-s",  "KILL", "20",
                                     "strace",  "-qq", "-o",   trace};
  prefix.insert(prefix.end(), strace.begin(), strace.end());
  std::vector<std::string> environment = kEnvironment;
  environment.push_back("FBB=" + root / "fbb");
  Traced traced;
  traced.run = RunProgram({root / "report.txt"}, environment, prefix);
  std::string lines = ReadBytes(trace);
  for (std::size_t at = 0, end; at < lines.size(); at = end + 1) {
    end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    traced.calls.push_back(lines.substr(at, end - at));
  }
  return traced;
}

// One call of the trace: its name, the descriptor it works on (-1 for an
// open), the path an open names, its other arguments and its result.
struct Call {
  std::string name;
  int fd = -1;
  std::string path;
  std::string rest;
  long result = -1;
};

Call Parsed(const std::string& line) {
  static const std::regex kLine(R"(^(\w+)\((.*)\)\s+= (-?\d+).*$)");
  std::smatch m;
  Call call;
  if (!std::regex_match(line, m, kLine)) return call;
  call.name = m[1];
  call.result = std::stol(m[3]);
  std::string arguments = m[2];
  if (arguments.starts_with("AT_FDCWD, ")) arguments.erase(0, 10);
  std::size_t end = arguments.find(", ");
  std::string first = arguments.substr(0, end);
  call.rest = end == std::string::npos ? "" : arguments.substr(end + 2);
  if (first.size() >= 2 && first.front() == '"') {
    call.path = first.substr(1, first.size() - 2);
  } else if (!first.empty() &&
             first.find_first_not_of("0123456789") == std::string::npos) {
    call.fd = std::stoi(first);
  }
  return call;
}

// What was done to one file from its open to its close, in order: each
// call's name, or "unlock" for a call that gives up a lock; and the lines
// of the trace the open and the close stand on.
struct Episode {
  std::string path;
  bool created = false;
  std::vector<std::string> calls;
  std::size_t opened = 0;
  std::size_t closed = 0;
};

bool Unlocks(const Call& call) {
  return (call.name == "flock" && call.rest.starts_with("LOCK_UN")) ||
         (call.name == "fcntl" &&
          call.rest.find("F_UNLCK") != std::string::npos);
}

std::vector<Episode> Episodes(const std::vector<std::string>& lines) {
  std::vector<Episode> done;
  std::map<int, Episode> open;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Call call = Parsed(lines[i]);
    if ((call.name == "openat" || call.name == "open") && call.result >= 0) {
      open[static_cast<int>(call.result)] = {
          call.path, call.rest.find("O_CREAT") != std::string::npos, {}, i, 0};
      continue;
    }
    auto found = open.find(call.fd);
    if (call.fd < 0 || found == open.end()) continue;
    found->second.calls.push_back(Unlocks(call) ? "unlock" : call.name);
    if (call.name == "close") {
      found->second.closed = i;
      done.push_back(found->second);
      open.erase(found);
    }
  }
  return done;
}

// The score files' calls: every write while the lock is held, the lock
// given up after each report; one handle for each file in the run, its
// next report taking it up, and one data sync, however many reports it
// gets, after its last write, then its close; the directory opened,
// synced and closed once, after the creation of a file in it.
TEST(SyncE2e, SyncsEachFileOnceAfterItsLastWriteAndLock) {
  if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace here";
  TempDir root;
  std::filesystem::create_directory(root / "fbb");
  WriteBytes(root / "fbb/OLD.SC", kOld);
  std::string long_line(300, 'x');  // 255 of them: more than one write
  std::string report = Report("OLD.SC", "first") + Report("OLD.SC", long_line) +
                       Report("NEW.SC", "new");
  WriteBytes(root / "report.txt", report);
  Traced traced =
      RunTraced(root, {"-e",
                       "trace=?open,openat,close,write,fdatasync,fsync,flock,"
                       "fcntl,ftruncate"});
  ASSERT_EQ(0, traced.run.exit_status) << traced.run.standard_output;
  EXPECT_EQ((FileMap{{"OLD.SC", kOld + Report("OLD.SC", "first") +
                                    Report("OLD.SC", long_line.substr(0, 255))},
                     {"NEW.SC", Report("NEW.SC", "new")}}),
            DirectoryFiles(root / "fbb"));

  std::string fbb = root / "fbb";
  std::vector<std::string> score_files;
  std::map<std::string, int> syncs;
  std::vector<Episode> directory_syncs;
  std::optional<Episode> created;
  for (const Episode& e : Episodes(traced.calls)) {
    SCOPED_TRACE(e.path);
    if (e.path == fbb && !e.calls.empty() && e.calls[0] == "fsync") {
      EXPECT_EQ((std::vector<std::string>{"fsync", "close"}), e.calls);
      directory_syncs.push_back(e);
      continue;
    }
    if (!e.path.starts_with(fbb + "/")) continue;
    std::string name = e.path.substr(fbb.size() + 1);
    score_files.push_back(name);
    if (e.created) created = e;
    // Each report: both locks, its writes, both locks given up. Then a
    // sync or none, and the close.
    int locks = 0;
    for (const std::string& call : e.calls) {
      if (call == "flock" || call == "fcntl") ++locks;
      if (call == "unlock") --locks;
      if (call == "write") {
        EXPECT_EQ(2, locks) << "a write without the locks";
      }
    }
    auto last_unlock = std::find(e.calls.rbegin(), e.calls.rend(), "unlock");
    ASSERT_NE(e.calls.rend(), last_unlock);
    std::vector<std::string> after(last_unlock.base(), e.calls.end());
    int synced = static_cast<int>(
        std::count(e.calls.begin(), e.calls.end(), "fdatasync"));
    syncs[name] += synced;
    EXPECT_EQ(synced ? (std::vector<std::string>{"fdatasync", "close"})
                     : (std::vector<std::string>{"close"}),
              after);
  }
  EXPECT_EQ((std::vector<std::string>{"OLD.SC", "NEW.SC"}), score_files);
  EXPECT_EQ((std::map<std::string, int>{{"OLD.SC", 1}, {"NEW.SC", 1}}), syncs);
  ASSERT_TRUE(created);
  EXPECT_EQ(fbb + "/NEW.SC", created->path);
  ASSERT_EQ(1u, directory_syncs.size());
  EXPECT_GT(directory_syncs[0].opened, created->opened);
}

// A run of many reports into one file makes one sync of it.
TEST(SyncE2e, ManyReportsIntoOneFileMakeOneSync) {
  if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace here";
  TempDir root;
  std::filesystem::create_directory(root / "fbb");
  WriteBytes(root / "fbb/OLD.SC", kOld);
  std::string report;
  for (int i = 0; i < 50; ++i) report += Report("OLD.SC", std::to_string(i));
  WriteBytes(root / "report.txt", report);
  Traced traced = RunTraced(root, {"-e", "trace=fdatasync,fsync"});
  ASSERT_EQ(0, traced.run.exit_status) << traced.run.standard_output;
  EXPECT_EQ(kOld + report, ReadBytes(root / "fbb/OLD.SC"));
  std::size_t syncs = 0;
  for (const std::string& line : traced.calls)
    syncs += Parsed(line).name.find("sync") != std::string::npos;
  EXPECT_EQ(1u, syncs);
}

struct FailedSync {
  const char* why;
  const char* inject;  ///< strace's -e inject= argument
  int status;
  const IoPlace& place;
  FileMap after;
};

// strace makes a sync fail without making it: the run stops with the
// error's number at the sync's place, after the other files' syncs. The
// reports stay whole: their locks were given up, and another run may have
// filed after them, so nothing is cut back.
TEST(SyncE2e, FailedSyncIsAFailedWrite) {
  if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace here";
  const std::string first = Report("OLD.SC", "first");
  const std::string second = Report("OLD.SC", "second");
  const std::string created = Report("NEW.SC", "new");
  const FileMap all = {{"OLD.SC", kOld + first + second}, {"NEW.SC", created}};
  const FailedSync cases[] = {
      {"an I/O error", "fdatasync:error=EIO:when=1", 160,
       line_file_place::kCloseFileSync, all},
      {"a full disk", "fdatasync:error=ENOSPC:when=2", 101,
       line_file_place::kCloseFileSync, all},
      {"a quota", "fdatasync:error=EDQUOT:when=2", 101,
       line_file_place::kCloseFileSync, all},
      // The directory's sync is the only fsync.
      {"the directory's sync", "fsync:error=EIO", 160,
       line_file_place::kCreateFileSyncDirectory, all},
  };
  for (const FailedSync& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir root;
    std::filesystem::create_directory(root / "fbb");
    WriteBytes(root / "fbb/OLD.SC", kOld);
    WriteBytes(root / "report.txt", first + second + created);
    Traced traced = RunTraced(root, {"-e", "trace=fdatasync,fsync", "-e",
                                     std::string("inject=") + c.inject});
    EXPECT_EQ(c.status, traced.run.exit_status);
    EXPECT_EQ(RuntimeErrorMessage(c.status, c.place),
              traced.run.standard_output);
    EXPECT_EQ(c.after, DirectoryFiles(root / "fbb"));
    // Each file is synced once all the same: the stop syncs the others.
    std::size_t syncs = 0;
    for (const std::string& line : traced.calls)
      syncs += Parsed(line).name == "fdatasync";
    EXPECT_EQ(2u, syncs);
  }
}

// The read of a score file's last 128 bytes fails (strace makes the pread
// fail): the run stops with a read fault at its own place, nothing
// written, rather than file the report after the two Ctrl-Z where no DOS
// reader would see it.
TEST(SyncE2e, FailedTailReadStopsTheRun) {
  if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace here";
  TempDir root;
  std::filesystem::create_directory(root / "fbb");
  const std::string old = "z\r\n\x1a\x1a";
  WriteBytes(root / "fbb/OLD.SC", old);
  WriteBytes(root / "report.txt", Report("OLD.SC", "new"));
  // Only the score file's reads: a sanitizer's runtime reads too.
  Traced traced =
      RunTraced(root, {"-P", root / "fbb/OLD.SC", "-e", "trace=pread64", "-e",
                       "inject=pread64:error=EIO:when=1"});
  EXPECT_EQ(161, traced.run.exit_status);
  EXPECT_EQ(RuntimeErrorMessage(161, line_file_place::kReadTail),
            traced.run.standard_output);
  EXPECT_EQ((FileMap{{"OLD.SC", old}}), DirectoryFiles(root / "fbb"));
}

}  // namespace
}  // namespace tallymoor
