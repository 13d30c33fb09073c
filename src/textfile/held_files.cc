// held_files.cc: the held score files of a system whose files are let go
// of before their sync.
#include "textfile/held_files.h"

#include <cstdint>

#include "textfile/io_stop.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

namespace place = line_file_place;

// The disk files let go of before their sync, all through one file
// layer. Each is synced once, when the run ends or stops, however many
// reports it was given: a file let go of again through another handle
// takes the place of its earlier handle, which is closed. Each holds a
// handle open, so there are at most kMostHeld; a system out of handles
// gets one back (SyncOneHeldFile).
struct Held {
  OsHandle handle;
  std::uint16_t path_hash;  ///< of the path it was opened on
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

// Syncs and closes file `i`, whose place the last one takes.
void SyncHeld(std::size_t i, bool strict) {
  OsHandle handle = held[i].handle;
  held[i] = held[--held_count];
  int error = held_files->Sync(handle);
  if (error != 0 && strict) IoStop(error, place::kCloseFileSync);
  error = held_files->Close(handle);
  if (error != 0 && strict) IoStop(error, place::kCloseFileHandle);
}

}  // namespace

bool LetGoUntilSynced(LineFile& file) {
  OsFiles& files = file.files;
  if (files.Unlock(file.handle) != 0) return false;
  // Another run may write after this report now, so a stop no longer cuts
  // the file back.
  LeaveCutBack(file.kept);
  if (held_files != &files) {
    SyncHeldFiles(true);
    held_files = &files;
  }
  std::uint16_t hash = PathHash(file.path);
  std::size_t i = 0;
  while (i < held_count && !(held[i].path_hash == hash &&
                             files.SameFile(held[i].handle, file.handle)))
    ++i;
  OsHandle earlier = -1;
  if (i < held_count) {
    earlier = held[i].handle;
  } else {
    if (i == kMostHeld) SyncHeld(--i, true);
    ++held_count;
  }
  held[i] = {file.handle, hash};
  if (earlier == -1) return true;
  int error = files.Close(earlier);
  if (error != 0) IoStop(error, place::kCloseFileHandle);
  return true;
}

// A file let go of here holds no lock, and a new handle sees all it wrote.
OsHandle TakeUpHeldFile(OsFiles& /*files*/, const std::string& /*path*/) {
  return -1;
}

bool SyncOneHeldFile() {
  if (held_count == 0) return false;
  SyncHeld(0, true);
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
