// os_file.h: the operating system's file operations, behind one replaceable
// interface. Every error comes back already turned into its DOS number.
#ifndef TALLYMOOR_PLATFORM_OS_FILE_H_
#define TALLYMOOR_PLATFORM_OS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallymoor {

/// A file descriptor on POSIX, a HANDLE on Windows, a DOS file handle.
using OsHandle = std::intptr_t;

enum class OsOpenMode {
  kRead,       ///< an existing file, read-only; may block on a FIFO
  kReadWrite,  ///< an existing file, for reading and writing; never blocks
  kCreate,     ///< reading and writing, created when missing, never emptied,
               ///< never through a final symbolic link; never blocks
};

/// `error` is 0 on success, else the DOS error number.
struct OsOpened {
  OsHandle handle = -1;
  int error = 0;
};

/// The bytes moved before `error` (0 when none) stopped the transfer.
struct OsMoved {
  std::size_t count = 0;
  int error = 0;
};

struct OsSize {
  std::uint64_t size = 0;
  int error = 0;
};

/// Whether a path names an entry. `error` is 0 when the system answered:
/// the entry is there, or there is no such entry (not found, or a part of
/// the path that is no directory). Else it is the DOS number of the failure
/// that kept the system from answering (access denied, an I/O error, a
/// drive not ready); `too_long` tells the one failure that lies in the path
/// itself, a path too long for the system to hold (3).
struct OsFound {
  bool found = false;
  int error = 0;
  bool too_long = false;
};

/// Whether a handle is a character device or anything else that is no
/// regular disk file; `error` is the DOS number when the system could not
/// tell.
struct OsKind {
  bool device = false;
  int error = 0;
};

/// The names in a directory; `error` is the DOS number of a failed listing.
struct OsListing {
  std::vector<std::string> names;
  int error = 0;
};

/// The error of a wait for another process (a lock it holds, input it has
/// not sent yet), or of a read of input that may never end, that a user
/// break ended. Never a DOS number.
inline constexpr int kWaitBroken = -1;

/// What a file operation was doing when it failed; some errors (a read or
/// write fault) get a different DOS number depending on it.
enum class OsActivity { kReading, kWriting, kOther };

class OsFiles {
 public:
  virtual ~OsFiles() = default;

  /// Opening a FIFO for reading waits for its writer; a user break ends
  /// that wait with `kWaitBroken`.
  virtual OsOpened Open(const std::string& path, OsOpenMode mode) = 0;
  /// Reads at the current position; a count of 0 without error is the end.
  /// Input that is not a regular disk file (a FIFO, pipe, device or socket)
  /// may never end: once a user break is noted, a read from it, or a wait
  /// for its input, ends with `kWaitBroken`.
  virtual OsMoved Read(OsHandle handle, char* into, std::size_t count) = 0;
  /// Reads at `offset`; the current position afterwards is unspecified.
  virtual OsMoved ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                         std::size_t count) = 0;
  /// Writes at the current position, as much as the file takes.
  virtual OsMoved Write(OsHandle handle, const char* from,
                        std::size_t count) = 0;
  virtual OsSize Size(OsHandle handle) = 0;
  virtual int Seek(OsHandle handle, std::uint64_t offset) = 0;
  /// Cuts (or extends) the file to `length` bytes.
  virtual int Truncate(OsHandle handle, std::uint64_t length) = 0;
  /// Waits for an exclusive lock on the whole file, held until it is closed.
  /// A user break ends the wait with `kWaitBroken`.
  virtual int Lock(OsHandle handle) = 0;
  virtual int Close(OsHandle handle) = 0;
  /// Waits until the file's data, its length among it, is on the disk, out
  /// of every cache a crash or power cut would empty. A failure is a
  /// failed write: what was written may be lost.
  virtual int Sync(OsHandle handle) = 0;
  /// Writes the file's data out ahead of its `Sync`, so that the syncs of
  /// several files that follow share the disk's work; where the system has
  /// no such call, nothing. Makes sure of nothing.
  virtual void StartSync(OsHandle /*handle*/) {}
  /// Gives up the lock `Lock` took, keeping the file open (to be synced
  /// later). A failure leaves the lock held until the close.
  virtual int Unlock(OsHandle handle) = 0;
  /// Notes a file just created at `path`, whose entry must be on the disk
  /// before the run ends, where the file's own `Sync` does not see to it:
  /// on POSIX `SyncNotedDirectories` syncs the directory that holds it,
  /// once for all the files noted there; elsewhere both do nothing. 0, or
  /// the error of the sync of a directory noted before, when the new file
  /// is in another.
  virtual int NoteCreated(const std::string& /*path*/) { return 0; }
  virtual int SyncNotedDirectories() { return 0; }
  /// Whether the handle is anything but a regular disk file.
  virtual OsKind Kind(OsHandle handle) = 0;
  /// True when both handles are open on one file, by whatever names.
  virtual bool SameFile(OsHandle a, OsHandle b) = 0;
  /// False when `path` no longer names the file open on `handle`: another
  /// program removed the file or put another file under its name (renamed
  /// a rewritten copy over it), as it may while a run waits for its lock.
  /// True while it does, and where the system cannot tell.
  virtual bool StillNamed(const std::string& path, OsHandle handle) = 0;
  /// Found when the path names an entry of any kind, a dangling symbolic
  /// link included; a failed search tells its DOS number.
  virtual OsFound Exists(const std::string& path) = 0;
  /// True when both paths name entries, and not the same one: two files
  /// whose names differ only in case, or two spellings of one file on a
  /// file system that gives each spelling an entry of its own (exFAT
  /// through FUSE). Never where directories are case-blind (DOS, Windows).
  virtual bool SeparateEntries(const std::string& path,
                               const std::string& other) = 0;
  /// The names in a directory, without "." and "..".
  virtual OsListing ListDirectory(const std::string& path) = 0;
  /// Waits for the program's own exclusive lock on a directory, which other
  /// runs take and nothing else: no file in it is locked. Held until
  /// `UnlockDirectory` or the end of the process; a directory that is not
  /// there may need none. A user break ends the wait with `kWaitBroken`.
  virtual OsOpened LockDirectory(const std::string& path) = 0;
  virtual void UnlockDirectory(OsHandle lock) = 0;

  /// The directory separator of the platform's paths.
  virtual char DirectorySeparator() const = 0;
  /// True when a file name, whatever directory it stands in, names one of
  /// the platform's devices rather than a file before anything is opened
  /// (Windows' CON, NUL, COM1, ...). Where devices are entries of their own,
  /// the device test after the open tells instead.
  virtual bool NamesReservedDevice(std::string_view name) const = 0;
};

/// The operating system's own implementation.
OsFiles& SystemFiles();

/// The DOS error number for one of the platform's own error codes (errno on
/// POSIX, GetLastError on Windows).
int DosErrorNumber(int os_error, OsActivity activity);

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_OS_FILE_H_
