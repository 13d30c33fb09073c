// file_reports.cc: the report filer.
#include "filing/file_reports.h"

#include <optional>
#include <string>

#include "filing/fbb_dir.h"
#include "filing/filing_places.h"
#include "filing/score_name.h"
#include "platform/dos_error.h"
#include "platform/os_file.h"
#include "textfile/line_file.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

constexpr std::string_view kGoMarker = "GO_HIGHSCORE";
constexpr std::string_view kStopMarker = "STOP_HIGHSCORE";

std::string PathIn(const std::string& dir_with_separator,
                   std::string_view name) {
  std::string path = dir_with_separator;
  path.append(name.data(), name.size());
  return path;
}

// How often a name is looked up when each file found is gone at its open
// or, once locked, no longer under the name.
constexpr int kLookUps = 3;

// True when another spelling of `name` is an entry apart from it. Where
// two spellings are two entries, the name may stand beside a file in other
// case, or the file system gives each spelling of one file an entry of its
// own, with its own locks and cache (exFAT through FUSE): every run then
// has to open the spelling the directory lists.
bool SpellingsApart(OsFiles& files, const std::string& dir_with_separator,
                    const std::string& name) {
  return files.SeparateEntries(PathIn(dir_with_separator, name),
                               PathIn(dir_with_separator, OtherSpelling(name)));
}

// After a direct open of `name`, when the test of another spelling came
// before it: that spelling may have been missing only because the file
// was not there yet. Where every spelling is an entry of its own, it
// stands apart once another run or program has created the file, and this
// run holds a lock on an entry of its own: the file is set aside, and
// false tells the caller to list the directory.
bool OpenedAlone(LineFile& score_file, const std::string& dir_with_separator,
                 const std::string& name) {
  if (!SpellingsApart(score_file.files, dir_with_separator, name)) return true;
  SetAside(score_file);
  return false;
}

// One look-up of the score file a file-system name stands for, and its
// open. As on DOS, a name in other case than an entry already in the
// directory names that entry: the name as given when it is there, else the
// first such entry in byte order. The directory is only locked and listed
// when neither the name as given nor its capitals find anything, or when
// two spellings of the name are entries apart. 0 once the file is open;
// else the number (2 or 3) of an open that found gone the entry the
// look-up had found: another program renamed or removed it.
int LookUpAndOpen(LineFile& score_file, const std::string& dir_with_separator,
                  const std::string& file_name, ResolvedNames& resolved,
                  bool spelling_known) {
  OsFiles& files = score_file.files;
  std::string path = dir_with_separator + file_name;
  // One test of another spelling tells, without a listing where it is
  // missing.
  bool apart =
      !spelling_known && SpellingsApart(files, dir_with_separator, file_name);
  int error = 0;
  if (!apart) {
    error = OpenForAppendUnlessGone(score_file, path);
    if (error == 0 &&
        (spelling_known ||
         OpenedAlone(score_file, dir_with_separator, file_name))) {
      // No other spelling stands apart: the test need not be made again.
      RememberResolved(resolved, file_name, file_name);
      return 0;
    }
  }
  if (!apart && error != 0) {
    // Not found by the open, yet an entry: a dangling link, or a file that
    // came meanwhile.
    if (FileExists(files, path)) return error;
    if (file_name.empty()) {
      CreateFile(score_file, path);
      return 0;
    }
    // Where the capitals are there, the listing would choose them too.
    std::string capitals = CapitalsForm(file_name);
    if (capitals != file_name &&
        FileExists(files, PathIn(dir_with_separator, capitals))) {
      error = OpenForAppendUnlessGone(score_file,
                                      PathIn(dir_with_separator, capitals));
      if (error != 0) return error;
      if (OpenedAlone(score_file, dir_with_separator, capitals)) {
        RememberResolved(resolved, file_name, capitals);
        return 0;
      }
    }
  }
  // Another run may be creating the name in other case at this instant:
  // with the listing and the creation under one lock, the later of the two
  // finds the earlier's file in the listing.
  OsOpened lock = files.LockDirectory(FbbDir());
  if (lock.error != 0) IoStop(lock.error, filing_place::kLockDirectory);
  OsListing listing = files.ListDirectory(FbbDir());
  // Unlisted, the directory may hold the name in other case, and a file
  // created now would stand beside it.
  if (listing.error != 0) IoStop(listing.error, filing_place::kListDirectory);
  std::optional<std::string> variant = CaseVariant(file_name, listing.names);
  if (variant) {
    error = OpenForAppendUnlessGone(score_file,
                                    PathIn(dir_with_separator, *variant));
  } else {
    // The failed open above is answered by the creation.
    error = CreateFileUnlessGone(score_file, path);
  }
  if (error == 0)
    RememberResolved(resolved, file_name, variant.value_or(file_name));
  files.UnlockDirectory(lock.handle);
  return error;
}

// Opens the score file a file-system name stands for. A name met before in
// the run goes to the file of other spelling it reached then, while that
// still opens as a file; otherwise it is forgotten and looked up afresh, as
// a new run would. A file found that is gone at its open is looked up again.
void OpenNamedFile(LineFile& score_file, const std::string& file_name,
                   ResolvedNames& resolved) {
  std::string dir_with_separator =
      FbbDir() + score_file.files.DirectorySeparator();
  std::string_view known = ResolvedFile(resolved, file_name);
  bool spelling_known = known == file_name;
  if (!known.empty() && !spelling_known) {
    int error = TryOpenForAppend(score_file, PathIn(dir_with_separator, known));
    if (error == 0 && !IsDevice(score_file)) return;
    if (error == 0) CloseFile(score_file);
    // Gone, a dangling link, a directory or a device now: no longer the
    // name's file. Any other failure is the file's own.
    if (error != 0 && error != dos_error::kFileNotFound &&
        error != dos_error::kPathNotFound && error != dos_error::kAccessDenied)
      IoStop(error, line_file_place::kOpenForAppend);
    // The look-up below remembers what it finds in its place.
  }
  int error = 0;
  for (int look_up = 0; look_up < kLookUps; ++look_up) {
    error = LookUpAndOpen(score_file, dir_with_separator, file_name, resolved,
                          spelling_known);
    if (error == 0) return;
  }
  IoStop(error, filing_place::kScoreFileGone);
}

void OpenScoreFile(LineFile& score_file, const Text255& name,
                   ResolvedNames& resolved) {
  // The report before this GO line is complete: close its file before the
  // new name can be refused, so that it is never left half written.
  if (IsOpen(score_file)) LetGoOfFile(score_file);
  if (NameRefused(name))
    IoStop(dos_error::kAccessDenied, filing_place::kScoreNameRefused);
  std::string file_name = FileSystemName(name);
  if (score_file.files.NamesReservedDevice(file_name))
    IoStop(dos_error::kAccessDenied, filing_place::kScoreNameIsDevice);
  OpenNamedFile(score_file, file_name, resolved);
  if (IsDevice(score_file)) {
    CloseFile(score_file);
    IoStop(dos_error::kAccessDenied, filing_place::kScoreFileIsDevice);
  }
}

// The lock ends with the report; the sync waits for the end of the run.
void CloseScoreFile(LineFile& score_file) { LetGoOfFile(score_file); }

// The line as the marker tests see it: upper-cased. Both marker words hold
// an underscore, which upper-casing leaves as it is, so a line without one
// holds neither and is left empty.
Text255 MarkerTestForm(const Text255& line) {
  if (line.View().find('_') == std::string_view::npos) return Text255();
  return UpperCased(line);
}

bool Holds(const Text255& upper_line, std::string_view marker) {
  return upper_line.View().find(marker) != std::string_view::npos;
}

}  // namespace

void FileReports(OsFiles& files, std::string_view report_path) {
  if (!FileExistsOrStop(files, report_path)) return;
  LineFile report_file(files);
  LineFile score_file(files);
  ResolvedNames resolved;
  bool copying = false;
  OpenForReading(report_file, report_path);
  while (!AtEnd(report_file)) {
    Text255 line = ReadLine(report_file);
    Text255 upper = MarkerTestForm(line);
    if (Holds(upper, kGoMarker)) {
      copying = true;
      OpenScoreFile(score_file, ScoreFileName(line), resolved);
    }
    if (copying) WriteLine(score_file, line);
    if (Holds(upper, kStopMarker)) {
      copying = false;
      CloseScoreFile(score_file);
    }
  }
  if (IsOpen(score_file)) LetGoOfFile(score_file);
  SyncFilesLetGo();
  CloseFile(report_file);
}

}  // namespace tallymoor
