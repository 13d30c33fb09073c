// case_blind_lookup_test.cc: which file a score name in other case reaches
// when several could, and what finding it costs, on the in-memory files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake_files.h"
#include "fake_run.h"
#include "filing/fbb_dir.h"
#include "filing/file_reports.h"
#include "filing/filing_places.h"
#include "filing/score_name.h"
#include "program_texts.h"

namespace tallymoor {
namespace {

using FileMap = std::map<std::string, std::string>;

// FBB's directory holding `before` (name to bytes), filed from a report
// file with one report per name of `names`, in that order.
struct Lookup {
  explicit Lookup(const FileMap& before,
                  const std::vector<std::string>& names) {
    files.entries["/fbb"].directory = true;
    for (const auto& [name, bytes] : before)
      files.entries["/fbb/" + name].bytes = bytes;
    std::string report_file;
    for (const std::string& name : names) report_file += Report(name, "x");
    files.entries["/report.txt"].bytes = report_file;
    StoreFbbDir("/fbb");
    FileReports(files, "/report.txt");
  }

  FileMap Directory() const {
    FileMap directory;
    for (const auto& [path, entry] : files.entries) {
      if (path.starts_with("/fbb/")) directory[path.substr(5)] = entry.bytes;
    }
    return directory;
  }

  FakeFiles files;
};

std::vector<std::string> Names(const FileMap& directory) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : directory) names.push_back(name);
  return names;
}

// The name as given when it is there, else the first entry in byte order
// that equals it case-blind: the capitals whenever they are there, since a
// capital comes before its small letter. The probe for the capitals and
// the listing must agree on it.
TEST(CaseBlindLookup, ChoosesTheNameAsGivenElseTheFirstInByteOrder) {
  struct Case {
    const char* why;
    FileMap before;
    std::string given;
    std::string chosen;
  } cases[] = {
      {"the capitals, found by the probe",
       {{"TETRIS.SC", ""}},
       "tetris.sc",
       "TETRIS.SC"},
      {"the capitals before every mixed form",
       {{"tetris.sc", ""}, {"Tetris.sc", ""}, {"TETRIS.SC", ""}},
       "tetris.Sc",
       "TETRIS.SC"},
      {"the name as given before the capitals",
       {{"tetris.sc", ""}, {"TETRIS.SC", ""}},
       "tetris.sc",
       "tetris.sc"},
      {"no capitals: the first mixed form, found by the listing",
       {{"tetris.sc", ""}, {"tETRIS.SC", ""}, {"Tetris.sc", ""}},
       "TETRIS.sc",
       "Tetris.sc"},
      {"given in capitals, no capitals there: the listing",
       {{"tetris.sc", ""}, {"TETRIS.sc", ""}},
       "TETRIS.SC",
       "TETRIS.sc"},
      {"bytes above 127 have no case",
       {{"\xe9T.SC", ""}, {"\xc9T.SC", ""}},
       "\xe9t.sc",
       "\xe9T.SC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Lookup lookup(c.before, {c.given});
    FileMap expected = c.before;
    expected[c.chosen] += Report(c.given, "x");
    EXPECT_EQ(expected, lookup.Directory());
    if (!c.before.contains(c.given)) {
      EXPECT_EQ(c.chosen, CaseVariant(c.given, Names(c.before)))
          << "the listing would choose another file";
    }
  }
}

// A game writing tetris.sc into a directory of DOS's TETRIS.SC and a
// thousand other files: no report may cost a listing, whatever the
// directory holds. A name only the listing finds is listed once a run,
// and a new file costs one listing, once.
TEST(CaseBlindLookup, ListsOnlyWhatNoProbeCanFind) {
  FileMap others;
  for (int i = 0; i < 1000; ++i) others["OTHER" + std::to_string(i)] = "";
  struct Case {
    const char* why;
    FileMap before;
    std::vector<std::string> names;
    std::string chosen;
    std::size_t listings;
  } cases[] = {
      {"the name as given",
       {{"TETRIS.SC", ""}},
       {"TETRIS.SC", "TETRIS.SC"},
       "TETRIS.SC",
       0},
      {"in small letters, the file in capitals",
       {{"TETRIS.SC", ""}},
       {"tetris.sc", "tetris.sc", "Tetris.sc", "tetris.sc"},
       "TETRIS.SC",
       0},
      {"a mixed form only the listing finds, met three times",
       {{"Tetris.sc", ""}},
       {"tetris.sc", "tetris.sc", "tetris.sc"},
       "Tetris.sc",
       1},
      {"a new file, then the same name",
       {},
       {"tetris.sc", "tetris.sc"},
       "tetris.sc",
       1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.why);
    FileMap before = others;
    before.insert(c.before.begin(), c.before.end());
    Lookup lookup(before, c.names);
    EXPECT_EQ(c.listings, lookup.files.Calls(FileOp::kList));
    EXPECT_EQ(c.listings, lookup.files.directory_locks);
    std::string filed;
    for (const std::string& name : c.names) filed += Report(name, "x");
    EXPECT_EQ(filed, lookup.Directory()[c.chosen]);
    EXPECT_EQ(before.size() + (c.before.empty() ? 1 : 0),
              lookup.Directory().size());
  }
}

// A name met again goes to its file without an open or an existence
// test: the handle of its last report is taken up, whatever went between.
TEST(CaseBlindLookup, NameMetAgainCostsNoOpen) {
  Lookup once({{"TETRIS.SC", ""}}, {"tetris.sc", "other.sc"});
  Lookup four_times({{"TETRIS.SC", ""}}, {"tetris.sc", "other.sc", "tetris.sc",
                                          "tetris.sc", "other.sc", "tetris.sc"});
  EXPECT_EQ(once.files.Calls(FileOp::kOpen),
            four_times.files.Calls(FileOp::kOpen));
  EXPECT_EQ(once.files.exists_calls, four_times.files.exists_calls);
}

// Another program changes the entries between the run's look-up and its
// open, or between two reports: the run files where a fresh run would.
TEST(CaseBlindLookup, NameReachesTheFileAFreshRunWould) {
  // Renames `from` to `to` at the open of `from` number `at` (from 1).
  auto rename_at_open = [](std::string from, std::string to, int at) {
    return [from, to, at, opens = 0](FakeFiles& files,
                                     const std::string& path) mutable {
      if (path != from || ++opens != at) return;
      files.entries[to] = files.entries[from];
      files.entries.erase(from);
    };
  };
  // Between two reports into it (at the open of OTHER.SC, which goes
  // between them, since a report into the file the last one went to opens
  // nothing): renames `from` to `to`.
  auto rename_between = [](std::string from, std::string to) {
    return [from, to](FakeFiles& files, const std::string& path) {
      if (path != "/fbb/OTHER.SC" || !files.entries.contains(from)) return;
      files.entries[to] = files.entries[from];
      files.entries.erase(from);
    };
  };
  // Between two reports, puts a directory or a device in the place of the
  // file remembered, and a file under the name as given.
  auto unusable_between = [](bool device) {
    return [device](FakeFiles& files, const std::string& path) {
      if (path != "/fbb/OTHER.SC" || files.entries.contains("/fbb/tetris.SC"))
        return;
      // Made before the file goes, so that it is an entry of its own.
      auto now = files.entries.extract(files.entries.try_emplace("new").first);
      (device ? now.mapped().device : now.mapped().directory) = true;
      files.entries.erase("/fbb/Tetris.sc");
      now.key() = "/fbb/Tetris.sc";
      files.entries.insert(std::move(now));
      files.entries["/fbb/tetris.SC"].bytes = "new\r\n";
    };
  };
  const std::string once = Report("tetris.SC", "x");
  struct Case {
    const char* why;
    std::string file;  // in FBB's directory at the start, holding "old"
    int reports;       // to tetris.SC, with one to OTHER.SC between two
    std::function<void(FakeFiles&, const std::string&)> change;
    std::string filed_to;
    std::string filed;
  } cases[] = {
      {"the file found is renamed before its open: looked up again",
       "TETRIS.SC", 1, rename_at_open("/fbb/TETRIS.SC", "/fbb/Tetris.sc", 1),
       "Tetris.sc", "old\r\n" + once},
      {"the remembered file is gone: looked up afresh", "Tetris.sc", 2,
       rename_between("/fbb/Tetris.sc", "/fbb/TETRIS.SC"), "TETRIS.SC",
       "old\r\n" + once + once},
      {"the remembered file is now a directory: forgotten", "Tetris.sc", 2,
       unusable_between(false), "tetris.SC", "new\r\n" + once},
      {"the remembered file is now a device: forgotten", "Tetris.sc", 2,
       unusable_between(true), "tetris.SC", "new\r\n" + once},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.entries["/fbb"].directory = true;
    files.entries["/fbb/" + c.file].bytes = "old\r\n";
    std::string report;
    for (int i = 0; i < c.reports; ++i)
      report += (i > 0 ? Report("OTHER.SC", "x") : "") + once;
    files.entries["/report.txt"].bytes = report;
    files.before_open = c.change;
    FakeRun run = RunInChild(files, "/report.txt", "/fbb");
    EXPECT_EQ(0, run.status) << run.standard_output;
    EXPECT_EQ(c.filed, run.files["/fbb/" + c.filed_to]);
  }
}

// The file a name was found under in capitals is renamed to the name as
// given, and a new file in capitals appears later in the run: the name
// keeps the file its direct open found, where a fresh run puts it too
// (the name as given wins), not the capitals it was first found under.
TEST(CaseBlindLookup, NameFoundAgainByItsOwnOpenKeepsThatFile) {
  FakeFiles files;
  files.entries["/fbb"].directory = true;
  files.entries["/fbb/TETRIS.SC"].bytes = "old\r\n";
  const std::string tetris = Report("tetris.sc", "x");
  // The rename comes with the open of another file, since a report into
  // the file the last one went to opens nothing.
  files.entries["/report.txt"].bytes = tetris + Report("OTHER1.SC", "x") +
                                       tetris + Report("OTHER2.SC", "x") +
                                       tetris;
  bool renamed = false, recreated = false;
  files.before_open = [&](FakeFiles& changed, const std::string& path) {
    if (path == "/fbb/OTHER1.SC" && !std::exchange(renamed, true)) {
      changed.entries["/fbb/tetris.sc"] = changed.entries["/fbb/TETRIS.SC"];
      changed.entries.erase("/fbb/TETRIS.SC");
    }
    if (path == "/fbb/OTHER2.SC" && !std::exchange(recreated, true))
      changed.entries["/fbb/TETRIS.SC"].bytes = "new\r\n";
  };
  FakeRun run = RunInChild(files, "/report.txt", "/fbb");
  EXPECT_EQ(0, run.status) << run.standard_output;
  EXPECT_EQ("old\r\n" + tetris + tetris + tetris, run.files["/fbb/tetris.sc"]);
  EXPECT_EQ("new\r\n", run.files["/fbb/TETRIS.SC"]);
}

// A file gone at every open, three look-ups running: the run stops with
// the last open's number, the file's bytes kept under its last name.
TEST(CaseBlindLookup, FileGoneAtThreeOpensStopsWithTheLastNumber) {
  const std::vector<std::string> names = {"/fbb/TETRIS.SC", "/fbb/Tetris.sc",
                                          "/fbb/tEtris.sc", "/fbb/teTris.sc"};
  FakeFiles files;
  files.entries["/fbb"].directory = true;
  files.entries[names[0]].bytes = "old\r\n";
  files.entries["/report.txt"].bytes = Report("tetris.sc", "x");
  int renames = 0;
  files.before_open = [&](FakeFiles& changed, const std::string& path) {
    auto found = changed.entries.find(path);
    if (found == changed.entries.end() || path == "/report.txt") return;
    changed.entries[names[++renames % names.size()]] = found->second;
    changed.entries.erase(found);
  };
  FakeRun run = RunInChild(files, "/report.txt", "/fbb");
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(RuntimeErrorMessage(2, filing_place::kScoreFileGone),
            run.standard_output);
  EXPECT_EQ("old\r\n", run.files["/fbb/teTris.sc"]);
}

TEST(ResolvedNames, KeepsTheLast16NamesAndOneFilePerName) {
  ResolvedNames names;
  EXPECT_EQ("", ResolvedFile(names, "a.sc"));
  RememberResolved(names, "a.sc", "A.SC");
  RememberResolved(names, "a.sc", "A.sc");
  EXPECT_EQ("A.sc", ResolvedFile(names, "a.sc"));
  for (int i = 0; i < 15; ++i) {
    std::string given = "n" + std::to_string(i);
    RememberResolved(names, given, CapitalsForm(given));
  }
  EXPECT_EQ("A.sc", ResolvedFile(names, "a.sc")) << "forgotten too early";
  EXPECT_EQ("N14", ResolvedFile(names, "n14"));
  RememberResolved(names, "b.sc", "B.SC");
  EXPECT_EQ("", ResolvedFile(names, "a.sc")) << "the oldest stays";
  EXPECT_EQ("N0", ResolvedFile(names, "n0"));
  EXPECT_EQ("B.SC", ResolvedFile(names, "b.sc"));
  EXPECT_EQ("", ResolvedFile(names, "A.SC")) << "case-blind";
}

}  // namespace
}  // namespace tallymoor
