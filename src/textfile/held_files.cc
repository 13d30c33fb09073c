// held_files.cc: the held score files of a system whose files are let go
// of before their sync.
#include "textfile/held_files.h"

#include <cstdint>
#include <string>
#include <utility>

#include "textfile/io_stop.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

namespace place = line_file_place;

// The disk files let go of before their sync, all through one file
// layer. Each is synced once, when the run ends or stops, however many
// reports it was given: the next report into the same path takes up its
// handle, and a file let go of again through another handle takes the
// place of its earlier handle, which is closed. Each holds a handle open,
// so there are at most kMostHeld; a system out of handles gets one back
// (SyncOneHeldFile).
struct Held {
  OsHandle handle = -1;
  std::uint16_t path_hash = 0;
  std::string path;  ///< it was opened on
  /// Taken up for a report: until it is let go of again, a stop syncs it
  /// here, since it holds earlier reports that are not synced yet.
  bool in_use = false;
};
constexpr std::size_t kMostHeld = 16;
Held held[kMostHeld];
std::size_t held_count = 0;
OsFiles* held_files = nullptr;

// A quick test of two paths, equal for equal ones: a held file is only
// asked whether it is the same file when the paths may be the same.
std::uint16_t PathHash(std::string_view path) {
  std::uint16_t hash = 0;
  for (char c : path)
    hash = static_cast<std::uint16_t>((hash << 5 | hash >> 11) ^
                                      static_cast<unsigned char>(c));
  return hash;
}

// Syncs and closes file `i`, whose place the last one takes: without an
// allocation, since a stop for want of memory comes here too.
void SyncHeld(std::size_t i, bool strict) {
  OsHandle handle = held[i].handle;
  if (i != --held_count) held[i] = std::move(held[held_count]);
  int error = held_files->Sync(handle);
  if (error != 0 && strict) IoStop(error, place::kCloseFileSync);
  error = held_files->Close(handle);
  if (error != 0 && strict) IoStop(error, place::kCloseFileHandle);
}

// The first file held that no report has taken up, or held_count.
std::size_t FirstNotInUse() {
  std::size_t i = 0;
  while (i < held_count && held[i].in_use) ++i;
  return i;
}

}  // namespace

bool LetGoUntilSynced(LineFile& file) {
  OsFiles& files = file.files;
  if (files.Unlock(file.handle) != 0) return false;
  // Another run may write after this report now, so a stop no longer cuts
  // the file back.
  LeaveCutBack(file.kept);
  for (std::size_t i = 0; i < held_count; ++i) {
    if (held[i].in_use && held[i].handle == file.handle) {
      held[i].in_use = false;
      held[i].path_hash = PathHash(file.path);
      held[i].path = std::move(file.path);
      return true;
    }
  }
  if (held_files != &files) {
    SyncHeldFiles(true);
    held_files = &files;
  }
  std::uint16_t hash = PathHash(file.path);
  std::size_t i = 0;
  while (i < held_count && !(held[i].path_hash == hash && !held[i].in_use &&
                             files.SameFile(held[i].handle, file.handle)))
    ++i;
  OsHandle earlier = -1;
  if (i < held_count) {
    earlier = held[i].handle;
  } else {
    if (i == kMostHeld) {
      SyncHeld(FirstNotInUse(), true);
      i = held_count;
    }
    ++held_count;
  }
  held[i] = {file.handle, hash, std::move(file.path)};
  if (earlier == -1) return true;
  int error = files.Close(earlier);
  if (error != 0) IoStop(error, place::kCloseFileHandle);
  return true;
}

// A file let go of here holds no lock, and a new handle would see all it
// wrote; taking up the handle saves an open and a close.
OsHandle TakeUpHeldFile(OsFiles& files, const std::string& path) {
  if (held_files != &files) return -1;
  std::uint16_t hash = PathHash(path);
  for (std::size_t i = 0; i < held_count; ++i) {
    if (held[i].path_hash == hash && !held[i].in_use && held[i].path == path) {
      held[i].in_use = true;
      return held[i].handle;
    }
  }
  return -1;
}

bool SyncOneHeldFile() {
  std::size_t i = FirstNotInUse();
  if (i == held_count) return false;
  SyncHeld(i, true);
  return true;
}

void StartSyncingHeldFiles() {
  for (std::size_t i = 0; i < held_count; ++i)
    held_files->StartSync(held[i].handle);
}

void SyncHeldFiles(bool strict) {
  while (held_count > 0) SyncHeld(0, strict);
}

}  // namespace tallymoor
