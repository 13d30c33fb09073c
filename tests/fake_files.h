// fake_files.h: an in-memory file system that fails on demand, for tests of
// the line rules and the filer without a disk, for the fault sweeps and for
// the micro-benchmark.
#ifndef TALLYMOOR_TESTS_FAKE_FILES_H_
#define TALLYMOOR_TESTS_FAKE_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_file.h"

namespace tallymoor {

/// The file operations that can fail.
enum class FileOp {
  kOpen,
  kRead,
  kReadAt,
  kWrite,
  kSize,
  kSeek,
  kTruncate,
  kLock,
  kClose,
  kList,
  kSync,
  kSyncDirectory,
  kUnlock,
};
inline constexpr std::size_t kFileOpCount = 13;

const char* FileOpName(FileOp op);

/// The faults a sweep injects, each on the operations where a system can
/// report it, with the DOS number it reports there.
enum class Fault {
  kNoSpace,       ///< 101 on Write, Close and Sync
  kIoError,       ///< 161 on reads, 160 on writes and syncs, 162 elsewhere
  kAccessDenied,  ///< 5 on Open, Write and Truncate
  kTooManyFiles,  ///< 4 on Open
  kShortWrite,    ///< a Write that stores only the first half of its bytes
};

const char* FaultName(Fault fault);

/// One fault, struck on the `first`-th operation it can strike (counting
/// from 1) alone, or with `persistent` on every one from it on.
struct Injection {
  Fault fault;
  std::size_t first = 1;
  bool persistent = false;
};

/// What the injected fault struck, in order.
struct Struck {
  FileOp op;
  int error;  ///< the DOS number returned, 0 for a short write
  std::size_t open_handles = 0;  ///< open when it struck
};

/// A write or a cut that no sync has made sure of yet.
struct Change {
  bool cut = false;
  std::uint64_t offset = 0;  ///< where a write began, or the length cut to
  std::string bytes;         ///< what a write wrote
};

/// What a crash or power cut can take from a file, as a disk's cache does:
/// the changes since its last sync, all or from any byte of them on, and
/// the file itself while its name was never synced.
struct Durability {
  bool name_synced = true;      ///< false for a new file until its directory
                                ///< is synced
  std::string synced;           ///< the bytes at the last sync, while
                                ///< `changes` holds any
  std::vector<Change> changes;  ///< since the last sync, in order
};

/// Every state a crash can leave a file now holding `bytes` in, each once:
/// missing (nothing) while its name was never synced, else the synced bytes
/// followed by any prefix, to the byte, of the changes since; or with the
/// changes since made up to any one of them, where any of the writes among
/// them (every choice of up to 12) reached the disk and the others left
/// NUL bytes: a file's new length without its data, a write kept while an
/// earlier one was lost.
std::vector<std::optional<std::string>> CrashStates(
    const std::string& bytes, const Durability& durability);

/// The platforms whose path rules the in-memory layer can answer with.
enum class PathRules { kPosix, kWindows, kDos };

class FakeFiles final : public OsFiles {
 public:
  struct Entry {
    std::string bytes;
    bool directory = false;
    bool device = false;
    /// When not 0, the DOS number with which asking the kind of a handle
    /// open on the entry fails.
    int kind_error = 0;
    Durability durability;
  };

  std::map<std::string, Entry> entries;
  /// Each call of `fail_op` fails with `fail_error`.
  std::optional<FileOp> fail_op;
  int fail_error = 0;
  std::optional<Injection> injection;
  /// Operations the injected fault could strike, and those it struck. A
  /// struck operation is not carried out (a short write stores half its
  /// bytes; a struck Close still releases the handle, as on Linux).
  std::size_t strikable = 0;
  std::vector<Struck> struck;
  /// Bytes the disk still takes; a write beyond them is cut short.
  std::optional<std::size_t> space;
  /// Whose directory separator and device names the layer answers with.
  PathRules rules = PathRules::kPosix;
  /// Whether each file keeps its `Durability`; the benchmark turns it off.
  bool model_crashes = true;
  /// False as on FAT: a directory's sync keeps nothing (it returns 0), and
  /// a file's own sync keeps its name, its entry being the file's record.
  bool directory_sync_honoured = true;
  /// Called before each open with its path: another program changing the
  /// entries between a look-up and the open.
  std::function<void(FakeFiles&, const std::string& path)> before_open;

  std::size_t OpenHandles() const { return open_.size(); }
  std::size_t Calls(FileOp op) const {
    return calls_[static_cast<std::size_t>(op)];
  }
  /// Existence tests and directory locks, which never fail here unless the
  /// path is in `exists_errors`, where the test fails with its number.
  std::size_t exists_calls = 0;
  std::map<std::string, int> exists_errors;
  std::size_t directory_locks = 0;

  OsOpened Open(const std::string& path, OsOpenMode mode) override;
  OsMoved Read(OsHandle handle, char* into, std::size_t count) override;
  OsMoved ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                 std::size_t count) override;
  OsMoved Write(OsHandle handle, const char* from, std::size_t count) override;
  OsSize Size(OsHandle handle) override;
  int Seek(OsHandle handle, std::uint64_t offset) override;
  int Truncate(OsHandle handle, std::uint64_t length) override;
  int Lock(OsHandle handle) override;
  int Close(OsHandle handle) override;
  int Sync(OsHandle handle) override;
  int NoteCreated(const std::string& path) override;
  int SyncNotedDirectories() override;
  int Unlock(OsHandle handle) override;
  OsKind Kind(OsHandle handle) override;
  bool SameFile(OsHandle a, OsHandle b) override {
    return open_.at(a).entry == open_.at(b).entry;
  }
  bool StillNamed(const std::string& path, OsHandle handle) override {
    auto named = entries.find(path);
    return named != entries.end() && &named->second == open_.at(handle).entry;
  }
  OsFound Exists(const std::string& path) override;
  /// Paths are entries of their own, whatever their case.
  bool SeparateEntries(const std::string& path,
                       const std::string& other) override {
    return path != other && entries.contains(path) && entries.contains(other);
  }
  OsListing ListDirectory(const std::string& path) override;
  /// No other run shares the memory, so the lock is always free.
  OsOpened LockDirectory(const std::string&) override {
    ++directory_locks;
    return {0, 0};
  }
  void UnlockDirectory(OsHandle) override {}
  char DirectorySeparator() const override;
  bool NamesReservedDevice(std::string_view name) const override;

 private:
  struct OpenedFile {
    Entry* entry;
    std::uint64_t position = 0;
  };
  static constexpr int kShortWrite = -1;
  /// 0 when `op` goes ahead, else its DOS error or `kShortWrite`.
  int Fails(FileOp op);
  std::size_t ReadFrom(const OpenedFile& file, std::uint64_t offset, char* into,
                       std::size_t count) const;
  /// Notes a change the disk may not hold yet, before it is made.
  void Changing(Entry& entry, Change change) const;
  /// The directory part of a path, "" when it has none.
  std::string DirectoryPart(const std::string& path) const;
  /// The sync of the directory holding `path` (FileOp::kSyncDirectory).
  int SyncDirectoryOf(const std::string& path);
  void KeepRemovedOpen();
  std::map<OsHandle, OpenedFile> open_;
  std::list<Entry> removed_;
  std::optional<std::string>
      noted_;  ///< a file created, its directory unsynced
  OsHandle next_handle_ = 3;
  std::array<std::size_t, kFileOpCount> calls_{};
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FAKE_FILES_H_
