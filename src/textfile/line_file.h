// line_file.h: LineFile, a DOS text file read or written a line at a time
// through a 128-byte buffer.
#ifndef TALLYMOOR_TEXTFILE_LINE_FILE_H_
#define TALLYMOOR_TEXTFILE_LINE_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os_file.h"
#include "textfile/io_stop.h"
#include "textfile/text255.h"

// windows.h makes CreateFile a macro for CreateFileA or CreateFileW, which
// would quietly rename the CreateFile below; included after this header,
// the macro turns every call of it into an error, which is no worse.
#ifdef CreateFile
#error "windows.h must not be included before textfile/line_file.h"
#endif

namespace tallymoor {

inline constexpr char kCr = 13;
inline constexpr char kLf = 10;
inline constexpr char kCtrlZ = 26;

enum class LineFileMode { kClosed, kReading, kWriting };

/// One text file, open or closed, and the file layer it is opened through;
/// every operation on it goes through that layer. A plain record: the
/// operations below work on it. It cannot be copied, since it owns its
/// handle.
struct LineFile {
  explicit LineFile(OsFiles& files) : files(files) {}
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  /// Releases a handle still open without writing out the buffer.
  ~LineFile();

  OsFiles& files;
  std::string path;
  LineFileMode mode = LineFileMode::kClosed;
  OsHandle handle = -1;
  bool device = false;
  std::array<char, 128> buffer;
  std::size_t position = 0;  ///< next byte to read
  std::size_t end = 0;       ///< bytes held: read in, or waiting to be written
  /// For a disk file open for writing: its length when it was opened, after
  /// the cut at a trailing Ctrl-Z. A stopped run cuts it back to this.
  CutBack kept;
  /// For a file open for reading: the bytes of its length at the open not
  /// read yet; a FIFO or device, which has no length, is read to its end.
  /// Text added to the file during the run is never read, so a report that
  /// names its own report file as score file is filed once, not forever.
  std::uint64_t unread = 0;
  /// For a disk file open for reading: the offset its reading ends at. That
  /// is its length at the open, or less where this run cut the same file
  /// at a Ctrl-Z to write after it: the reader never reads that text.
  std::uint64_t read_end = 0;
  /// The next disk file open for reading, in the list of them all.
  LineFile* next_reader = nullptr;
};

/// The path a file is bound to: `path` up to its first NUL byte.
std::string BoundPath(std::string_view path);

/// True when the path, cut at its first NUL byte, names an entry of any
/// kind: a file, a directory, a device, a symbolic link even when it
/// dangles. "?" and "*" are ordinary characters. A failed search is false;
/// it stops with 3 only when the system cannot take the path at all (too
/// long to hold). For a file that is created when it is missing, whose
/// creation then fails with its own number.
bool FileExists(OsFiles& files, std::string_view path);

/// FileExists for a file that is read when it is there and skipped in
/// silence when it is not: false only when the system says there is no
/// such entry (not found, or a part of the path that is no directory).
/// Any other failure of the search (access denied, an I/O error, a drive
/// not ready) stops with its number, so that a file the run cannot reach
/// is never taken for a missing one.
bool FileExistsOrStop(OsFiles& files, std::string_view path);

/// Opens an existing file read-only. Stops with the system's error number.
void OpenForReading(LineFile& file, std::string_view path);

/// Creates the file, or opens it where it already exists, for writing at the
/// end of its text. Stops with the system's error number.
void CreateFile(LineFile& file, std::string_view path);

/// CreateFile for a name another program may remove or rename a file over
/// while the run waits for its lock: 2 (file not found) with the file
/// closed when, once locked, the path no longer names it; else 0.
int CreateFileUnlessGone(LineFile& file, std::string_view path);

/// Opens an existing file for writing after its text: a Ctrl-Z in its last
/// 128 bytes is cut off together with all that follows it. Stops with the
/// system's error number, also when that cut fails.
void OpenForAppend(LineFile& file, std::string_view path);

/// OpenForAppend that leaves a failed open to the caller: 0 once the file
/// is open, else the system's error number with the file closed, or 2 when,
/// once locked, the path no longer names the file opened. What follows a
/// successful open (the lock, the cut) stops as OpenForAppend does.
int TryOpenForAppend(LineFile& file, std::string_view path);

/// OpenForAppend for a path whose file may be gone: 0 once the file is
/// open, else 2 or 3 (file or path not found) with the file closed. Stops
/// as OpenForAppend does on any other failure.
int OpenForAppendUnlessGone(LineFile& file, std::string_view path);

/// True when no character is left or the next one is Ctrl-Z. Consumes
/// nothing. Stops with 104 unless the file is open for reading.
bool AtEnd(LineFile& file);

/// The next line: up to the next CR or Ctrl-Z, at most 255 characters kept.
/// Skips past the CR and one LF directly after it; never past a Ctrl-Z.
/// Stops with 104 unless the file is open for reading.
Text255 ReadLine(LineFile& file);

/// Adds the text and CR LF. Stops with 105 unless the file is open for
/// writing, and with 101 when a disk takes fewer bytes than it was given.
void WriteLine(LineFile& file, const Text255& text);

/// Writes out the buffer of a writing file and closes it; a disk file is
/// synced first, with every file let go of (see LetGoOfFile). Stops with
/// 103 when the file is not open.
void CloseFile(LineFile& file);

/// For a file open for writing, the end of one report: writes out the
/// buffer and gives up the lock as CloseFile does, but leaves the sync and
/// the close of a disk file to SyncFilesLetGo, so that a file given many
/// reports in a run is synced once. A stop syncs them too. The LineFile is
/// closed. On DOS the lock stays until the sync, and the next report into
/// the same file takes up its handle. Stops as CloseFile does.
void LetGoOfFile(LineFile& file);

/// LetGoOfFile for a file open for writing that its name may no longer
/// lead to, before anything is written: it is let go of under no path, so
/// that no open takes up its handle again. A handle taken up so may hold
/// earlier reports of the run, whose sync is still due.
void SetAside(LineFile& file);

/// Syncs and closes every file let go of, and the directory of each one
/// created: after it, every report written through them is on the disk.
/// Stops with the system's number when a sync fails.
void SyncFilesLetGo();

bool IsOpen(const LineFile& file);

/// For a file open for writing: true when it is not a regular disk file.
bool IsDevice(const LineFile& file);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_LINE_FILE_H_
