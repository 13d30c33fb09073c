// fake_files.cc: the in-memory file system.
#include "fake_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "platform/device_names.h"

namespace tallymoor {

namespace {

// Keeps files as strings in a map of entries and lets tests make chosen operations fail.
// Operations on files pass through Fails, which counts the call and decides whether an error is
// due; Kind and Exists bypass it and take their errors from the entry or from a table by path.
// Open ties a handle to an entry and a position, which later calls look up by that handle. When
// crashes are modelled, Write and Truncate also log their changes in the entry until Sync clears
// them, and CrashStates turns such a log into the contents a crash could leave.
bool FaultStrikes(Fault fault, FileOp op) {
  switch (fault) {
    // A full disk may come to light only when buffered data is flushed, so close and sync can be
    // struck as well as the write.
    case Fault::kNoSpace:
      return op == FileOp::kWrite || op == FileOp::kClose ||
             op == FileOp::kSync;
    case Fault::kIoError:
      return true;
    case Fault::kAccessDenied:
      return op == FileOp::kOpen || op == FileOp::kWrite ||
             op == FileOp::kTruncate;
    case Fault::kTooManyFiles:
      return op == FileOp::kOpen;
    case Fault::kShortWrite:
      return op == FileOp::kWrite;
  }
  return false;
}

// The number depends on the operation as well as the fault: an I/O error gives 161 for reads, 160
// for writes, closes and syncs, and 162 for the rest. The 0 for a short write does not mean
// success; Fails replaces it with a marker.
int FaultError(Fault fault, FileOp op) {
  switch (fault) {
    case Fault::kNoSpace:
      return 101;
    case Fault::kIoError:
      if (op == FileOp::kRead || op == FileOp::kReadAt) return 161;
      if (op == FileOp::kWrite || op == FileOp::kClose || op == FileOp::kSync ||
          op == FileOp::kSyncDirectory)
        return 160;
      return 162;
    case Fault::kAccessDenied:
      return 5;
    case Fault::kTooManyFiles:
      return 4;
    case Fault::kShortWrite:
      return 0;
  }
  return 0;
}

// Makes a change on `bytes` as the layer made it; of a write, only its
// first `count` bytes.
void Apply(std::string& bytes, const Change& change, std::size_t count) {
  if (change.cut) {
    bytes.resize(change.offset);
    return;
  }
  std::size_t end = change.offset + count;
  // A write that begins past the end fills the gap with zero bytes.
  if (bytes.size() < end) bytes.resize(end);
  bytes.replace(change.offset, count, change.bytes, 0, count);
}

// The states in which some of the writes since the last sync, chosen by
// `kept` (bit i for the i-th write), reached the disk and the others did
// not, read back as NUL bytes, each with the length the file had after one
// of the changes: a new length without its data, a report's tail without
// its head.
void AddBlockStates(const Durability& durability, std::uint64_t kept,
                    std::vector<std::optional<std::string>>& states) {
  std::string file = durability.synced;
  std::size_t write = 0;
  for (const Change& change : durability.changes) {
    if (change.cut) {
      Apply(file, change, 0);
    } else {
      Change shown = change;
      bool reached = write < 64 && (kept >> write & 1) != 0;
      ++write;
      if (!reached) shown.bytes.assign(change.bytes.size(), '\0');
      Apply(file, shown, shown.bytes.size());
    }
    states.push_back(file);
  }
}

}  // namespace

std::vector<std::optional<std::string>> CrashStates(
    const std::string& bytes, const Durability& durability) {
  std::vector<std::optional<std::string>> states;
  if (!durability.name_synced) states.push_back(std::nullopt);
  if (durability.changes.empty()) {
    states.push_back(bytes);
    return states;
  }
  std::string kept = durability.synced;
  std::size_t writes = 0;
  for (const Change& change : durability.changes) {
    // A cut is one step; a write may stop after any of its bytes.
    std::size_t steps = change.cut ? 0 : change.bytes.size();
    for (std::size_t count = 0; count < steps; ++count) {
      std::string torn = kept;
      Apply(torn, change, count);
      states.push_back(torn);
    }
    if (change.cut) states.push_back(kept);
    Apply(kept, change, change.bytes.size());
    if (!change.cut) ++writes;
  }
  states.push_back(kept);
  // Every choice of the writes that reached the disk, up to a dozen
  // writes; beyond, those that kept a first few, or one alone.
  constexpr std::size_t kEveryChoiceUpTo = 12;
  if (writes <= kEveryChoiceUpTo) {
    for (std::uint64_t choice = 0; choice < (1u << writes); ++choice)
      AddBlockStates(durability, choice, states);
  } else {
    for (std::size_t first = 0; first < std::min<std::size_t>(writes, 63);
         ++first) {
      AddBlockStates(durability, (std::uint64_t{1} << first) - 1, states);
      AddBlockStates(durability, std::uint64_t{1} << first, states);
    }
  }
  std::sort(states.begin(), states.end());
  states.erase(std::unique(states.begin(), states.end()), states.end());
  return states;
}

const char* FileOpName(FileOp op) {
  static const char* const kNames[kFileOpCount] = {
      "Open",     "Read", "ReadAt", "Write",         "Size", "Seek",
      "Truncate", "Lock", "Close",  "ListDirectory", "Sync", "SyncDirectoryOf",
      "Unlock"};
  return kNames[static_cast<std::size_t>(op)];
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNoSpace:
      return "no space";
    case Fault::kIoError:
      return "I/O error";
    case Fault::kAccessDenied:
      return "access denied";
    case Fault::kTooManyFiles:
      return "too many open files";
    case Fault::kShortWrite:
      return "short write";
  }
  return "?";
}

int FakeFiles::Fails(FileOp op) {
  ++calls_[static_cast<std::size_t>(op)];
  if (fail_op == op) return fail_error;
  if (!injection || !FaultStrikes(injection->fault, op)) return 0;
  std::size_t number = ++strikable;
  bool strikes = injection->persistent ? number >= injection->first
                                       : number == injection->first;
  if (!strikes) return 0;
  int error = FaultError(injection->fault, op);
  struck.push_back({op, error, open_.size()});
  return error != 0 ? error : kShortWrite;
}

// Both ends are clamped, so reading at or past the end gives 0 bytes. From a file of 10 bytes, 5
// asked for at offset 8 yield 2.
std::size_t FakeFiles::ReadFrom(const OpenedFile& file, std::uint64_t offset,
                                char* into, std::size_t count) const {
  const std::string& bytes = file.entry->bytes;
  std::size_t from = std::min<std::size_t>(offset, bytes.size());
  std::size_t got = std::min(count, bytes.size() - from);
  std::memcpy(into, bytes.data() + from, got);
  return got;
}

OsOpened FakeFiles::Open(const std::string& path, OsOpenMode mode) {
  if (before_open) {
    before_open(*this, path);
    KeepRemovedOpen();
  }
  if (int error = Fails(FileOp::kOpen)) return {-1, error};
  auto found = entries.find(path);
  if (found == entries.end()) {
    if (mode != OsOpenMode::kCreate) return {-1, 2};
    found = entries.emplace(path, Entry{}).first;
    found->second.durability.name_synced = !model_crashes;
  }
  if (found->second.directory) return {-1, 5};
  OsHandle handle = next_handle_++;
  open_[handle] = OpenedFile{&found->second, 0};
  return {handle, 0};
}

// An entry another program removed (or renamed, by a copy under the new
// name) while it was open stays open, as a removed file does on POSIX: its
// handles get a file of their own that no name reaches.
void FakeFiles::KeepRemovedOpen() {
  std::set<const Entry*> named;
  for (const auto& [name, entry] : entries) named.insert(&entry);
  std::map<const Entry*, Entry*> removed;
  for (auto& [handle, file] : open_) {
    if (named.contains(file.entry)) continue;
    Entry*& kept = removed[file.entry];
    if (kept == nullptr) kept = &removed_.emplace_back();
    file.entry = kept;
  }
}

OsMoved FakeFiles::Read(OsHandle handle, char* into, std::size_t count) {
  if (int error = Fails(FileOp::kRead)) return {0, error};
  OpenedFile& file = open_.at(handle);
  std::size_t got = ReadFrom(file, file.position, into, count);
  file.position += got;
  return {got, 0};
}

// Unlike Read, this leaves the handle's position where it was.
OsMoved FakeFiles::ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                          std::size_t count) {
  if (int error = Fails(FileOp::kReadAt)) return {0, error};
  return {ReadFrom(open_.at(handle), offset, into, count), 0};
}

// A short write or a lack of space is reported as success with a smaller count, so callers must
// compare the count. With 4 bytes of space, a write of 10 puts down 4 and returns error 0.
OsMoved FakeFiles::Write(OsHandle handle, const char* from, std::size_t count) {
  int error = Fails(FileOp::kWrite);
  if (error == kShortWrite) {
    count /= 2;
  } else if (error != 0) {
    return {0, error};
  }
  OpenedFile& file = open_.at(handle);
  std::string& bytes = file.entry->bytes;
  std::size_t put = space ? std::min(count, *space) : count;
  if (space) *space -= put;
  // This must precede the change to the bytes, since Changing may copy them as the last synced
  // contents.
  Changing(*file.entry, {false, file.position, std::string(from, put)});
  if (bytes.size() < file.position + put) bytes.resize(file.position + put);
  std::memcpy(bytes.data() + file.position, from, put);
  file.position += put;
  return {put, 0};
}

OsSize FakeFiles::Size(OsHandle handle) {
  if (int error = Fails(FileOp::kSize)) return {0, error};
  return {open_.at(handle).entry->bytes.size(), 0};
}

int FakeFiles::Seek(OsHandle handle, std::uint64_t offset) {
  if (int error = Fails(FileOp::kSeek)) return error;
  open_.at(handle).position = offset;
  return 0;
}

// A length beyond the end grows the file with zero bytes, and the handle's position does not move.
int FakeFiles::Truncate(OsHandle handle, std::uint64_t length) {
  if (int error = Fails(FileOp::kTruncate)) return error;
  Entry& entry = *open_.at(handle).entry;
  Changing(entry, {true, length, {}});
  entry.bytes.resize(length);
  return 0;
}

// What the disk holds for sure is what the file held before its first
// change since the last sync.
void FakeFiles::Changing(Entry& entry, Change change) const {
  if (!model_crashes || entry.device) return;
  Durability& durability = entry.durability;
  if (durability.changes.empty()) durability.synced = entry.bytes;
  durability.changes.push_back(std::move(change));
}

// A failed sync makes sure of nothing.
int FakeFiles::Sync(OsHandle handle) {
  Entry& entry = *open_.at(handle).entry;
  if (int error = Fails(FileOp::kSync)) return error;
  entry.durability.changes.clear();
  entry.durability.synced.clear();
  if (!directory_sync_honoured) entry.durability.name_synced = true;
  return 0;
}

std::string FakeFiles::DirectoryPart(const std::string& path) const {
  std::size_t separator = path.rfind(DirectorySeparator());
  return separator == std::string::npos ? "" : path.substr(0, separator);
}

int FakeFiles::SyncDirectoryOf(const std::string& path) {
  if (int error = Fails(FileOp::kSyncDirectory)) return error;
  if (!directory_sync_honoured) return 0;
  std::string directory = DirectoryPart(path);
  for (auto& [name, entry] : entries) {
    if (DirectoryPart(name) == directory) entry.durability.name_synced = true;
  }
  return 0;
}

int FakeFiles::NoteCreated(const std::string& path) {
  int error = 0;
  if (noted_ && DirectoryPart(*noted_) != DirectoryPart(path))
    error = SyncNotedDirectories();
  noted_ = path;
  return error;
}

int FakeFiles::SyncNotedDirectories() {
  if (!noted_) return 0;
  std::string path = *noted_;
  noted_.reset();
  return SyncDirectoryOf(path);
}

int FakeFiles::Lock(OsHandle) { return Fails(FileOp::kLock); }

int FakeFiles::Unlock(OsHandle) { return Fails(FileOp::kUnlock); }

// The handle is gone even when the close reports an error, so it cannot be closed again or used
// for a retry.
int FakeFiles::Close(OsHandle handle) {
  open_.erase(handle);
  return Fails(FileOp::kClose);
}

OsKind FakeFiles::Kind(OsHandle handle) {
  const Entry& entry = *open_.at(handle).entry;
  return {entry.kind_error == 0 && entry.device, entry.kind_error};
}

OsFound FakeFiles::Exists(const std::string& path) {
  ++exists_calls;
  if (auto failing = exists_errors.find(path); failing != exists_errors.end())
    return {false, failing->second};
  return {entries.count(path) != 0, 0};
}

char FakeFiles::DirectorySeparator() const {
  return rules == PathRules::kPosix ? '/' : '\\';
}

// Windows keeps the DOS device names in every folder, with the superscript
// digits of code page 1252; DOS and POSIX tell a device once it is open.
bool FakeFiles::NamesReservedDevice(std::string_view name) const {
  return rules == PathRules::kWindows && NamesDosDevice(name, "\xB9\xB2\xB3");
}

// Lists direct children only: for "/fbb", the entry "/fbb/A.SC" gives "A.SC", while anything
// deeper is left out. A directory that does not exist gives an empty list without an error.
OsListing FakeFiles::ListDirectory(const std::string& path) {
  OsListing listing;
  if (int error = Fails(FileOp::kList)) {
    listing.error = error;
    return listing;
  }
  std::vector<std::string>& names = listing.names;
  std::string prefix = path + DirectorySeparator();
  for (const auto& [name, entry] : entries) {
    if (name.starts_with(prefix) &&
        name.find(DirectorySeparator(), prefix.size()) == std::string::npos) {
      names.push_back(name.substr(prefix.size()));
    }
  }
  return listing;
}

}  // namespace tallymoor
