// held_files_dos.cc: DOS holds one score file past its report, the last
// one, with its lock. A second handle on a file sees the length written
// through another only after a commit or a close, so the held file is
// never opened again: the next report into it takes up its handle, and a
// report into any other file has it committed and closed first. A report
// file of many reports into one score file is so committed once, at the
// run's end, rather than once a report: on a floppy, each commit writes
// the file's directory entry and allocation table.
#include <cstring>

#include "platform/ascii.h"
#include "textfile/held_files.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

namespace place = line_file_place;

OsFiles* held_files = nullptr;
OsHandle held_handle = -1;
// Taken up for a report: until it is let go of again, a stop commits it
// here, since it holds earlier reports.
bool held_in_use = false;
// The path it was opened on, which DOS takes up to 128 bytes.
char held_path[128];
std::size_t held_path_length = 0;

}  // namespace

bool LetGoUntilSynced(LineFile& file) {
  // The lock stays, so that no other run (under SHARE) writes after this
  // report; a stop now keeps it, as it keeps every report before.
  if (held_in_use && file.handle == held_handle) {
    LeaveCutBack(file.kept);
    held_in_use = false;
    return true;
  }
  // Every open for writing takes up the held file or commits it first, so
  // none is held here.
  if (file.path.size() > sizeof held_path) return false;
  LeaveCutBack(file.kept);
  held_files = &file.files;
  held_handle = file.handle;
  held_path_length = file.path.size();
  std::memcpy(held_path, file.path.data(), held_path_length);
  return true;
}

OsHandle TakeUpHeldFile(OsFiles& files, const std::string& path) {
  // DOS makes every name capitals: a path in other case names the same
  // file. Any other path still may (a longer name is cut to 8.3), so the
  // held file is committed before the other is opened.
  if (held_handle != -1 && &files == held_files &&
      SameIgnoringAsciiCase({held_path, held_path_length}, path)) {
    held_in_use = true;
    return held_handle;
  }
  SyncHeldFiles(true);
  return -1;
}

bool SyncOneHeldFile() {
  if (held_handle == -1 || held_in_use) return false;
  SyncHeldFiles(true);
  return true;
}

void StartSyncingHeldFiles() {}

void SyncHeldFiles(bool strict) {
  if (held_handle == -1) return;
  OsHandle handle = held_handle;
  held_handle = -1;
  held_in_use = false;
  int error = held_files->Sync(handle);
  if (error != 0 && strict) IoStop(error, place::kCloseFileSync);
  error = held_files->Close(handle);
  if (error != 0 && strict) IoStop(error, place::kCloseFileHandle);
}

}  // namespace tallymoor
