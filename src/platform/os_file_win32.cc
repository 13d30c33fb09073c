// os_file_win32.cc: the file operations on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_names.h"
#include "platform/dos_error.h"
#include "platform/os_file.h"
#include "platform/process.h"

namespace tallymoor {

namespace {

HANDLE Win(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

OsHandle Os(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastError(OsActivity activity) {
  return DosErrorNumber(static_cast<int>(GetLastError()), activity);
}

// One ReadFile or WriteFile moves at most a DWORD's worth of bytes.
DWORD Chunk(std::size_t count) {
  constexpr std::size_t kMost = std::numeric_limits<DWORD>::max();
  return static_cast<DWORD>(count < kMost ? count : kMost);
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED overlapped = {};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// Reading past the end is no error: the end of a file, or of a pipe whose
// writer has gone, is a read of 0 bytes.
OsMoved ReadResult(BOOL done, DWORD got) {
  if (done) return {got, 0};
  DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, 0};
  return {0, DosErrorNumber(static_cast<int>(error), OsActivity::kReading)};
}

// The path as the wide-character calls take it: from the ANSI code page,
// in which the program's paths are bytes, to UTF-16, made absolute, and in
// the \\?\ form, which lifts the 260-character limit of the plain form.
// GetFullPathNameW does what the plain form would do to the path first
// (separators, "." and "..", blanks and dots at the end of the name), so a
// path names what it named through the ANSI calls. Empty when Windows
// cannot hold the path at all.
std::wstring WidePath(const std::string& path) {
  if (path.empty()) return {};
  int size = static_cast<int>(path.size());
  int wide_size = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  if (wide_size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), wide_size);
  DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return {};
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return {};
  full.resize(got);
  // A device ("\\.\NUL") or a path already in the verbatim form stays.
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A directory's path in the wide form, ending in a separator, so that
// every spelling of the directory (C:\FBB, C:/FBB/ and so on) comes out
// alike and a name can follow. The separator also keeps a directory named
// by a blank whole, which GetFullPathNameW would refuse. It is added to a
// bare drive ("Z:") too: alone that is the drive's current directory, but
// a score file's path (the directory's, a backslash, the name) lies in its
// root, and the listing and the lock must look where the writes go.
std::wstring WideDirectoryPath(const std::string& path) {
  bool ends_in_separator =
      !path.empty() && (path.back() == '\\' || path.back() == '/');
  std::wstring wide = WidePath(ends_in_separator ? path : path + "\\");
  if (!wide.empty() && wide.back() != L'\\') wide += L'\\';
  return wide;
}

// A name from a listing in the ANSI code page; nothing when that code page
// cannot spell it, since no name of the program's could then name it.
std::optional<std::string> AnsiName(const wchar_t* name) {
  BOOL lossy = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1,
                                 nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, ansi.data(), size,
                      nullptr, nullptr);
  ansi.pop_back();  // the NUL at the end
  return ansi;
}

class Win32Files final : public OsFiles {
 public:
  OsOpened Open(const std::string& path, OsOpenMode mode) override {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OsOpenMode::kRead:
        break;
      case OsOpenMode::kReadWrite:
        access |= GENERIC_WRITE;
        break;
      case OsOpenMode::kCreate:
        // OPEN_ALWAYS never empties a file that appeared since the search.
        access |= GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        break;
    }
    // Sharing reading and writing lets a second run open the file too; it
    // then waits in Lock, as it does on POSIX, instead of failing with
    // error 32. A score file's delete is not shared: while a run has it
    // open, even while it waits for the lock, no other Windows program can
    // remove it or move another file over it, and the run's text never
    // goes into a file about to vanish.
    DWORD share = mode == OsOpenMode::kRead
                      ? kShareAll
                      : static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE);
    std::wstring wide_path = WidePath(path);
    if (wide_path.empty()) return {-1, dos_error::kPathNotFound};
    HANDLE handle = CreateFileW(wide_path.c_str(), access, share, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return {-1, LastError(OsActivity::kOther)};
    }
    if (mode == OsOpenMode::kRead && GetFileType(handle) != FILE_TYPE_DISK) {
      endless_inputs_.push_back(Os(handle));
    }
    return {Os(handle), 0};
  }

  OsMoved Read(OsHandle handle, char* into, std::size_t count) override {
    // Input that is not a disk file may never end, so a break ends its
    // reading, whether the input comes fast or not at all.
    if (std::ranges::find(endless_inputs_, handle) != endless_inputs_.end()) {
      if (UserBreakSeen()) return {0, kWaitBroken};
      if (GetFileType(Win(handle)) == FILE_TYPE_PIPE &&
          !InputArrives(Win(handle))) {
        return {0, kWaitBroken};
      }
    }
    DWORD got = 0;
    BOOL done = ReadFile(Win(handle), into, Chunk(count), &got, nullptr);
    return ReadResult(done, got);
  }

  OsMoved ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                 std::size_t count) override {
    // On a handle opened without FILE_FLAG_OVERLAPPED the read still waits;
    // the OVERLAPPED only carries the offset.
    OVERLAPPED overlapped = At(offset);
    DWORD got = 0;
    BOOL done = ReadFile(Win(handle), into, Chunk(count), &got, &overlapped);
    return ReadResult(done, got);
  }

  OsMoved Write(OsHandle handle, const char* from, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      DWORD put = 0;
      if (!WriteFile(Win(handle), from + done, Chunk(count - done), &put,
                     nullptr)) {
        return {done, LastError(OsActivity::kWriting)};
      }
      if (put == 0) break;
      done += put;
    }
    return {done, 0};
  }

  OsSize Size(OsHandle handle) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(Win(handle), &size)) {
      return {0, LastError(OsActivity::kOther)};
    }
    return {static_cast<std::uint64_t>(size.QuadPart), 0};
  }

  int Seek(OsHandle handle, std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(Win(handle), to, nullptr, FILE_BEGIN)) {
      return LastError(OsActivity::kOther);
    }
    return 0;
  }

  int Truncate(OsHandle handle, std::uint64_t length) override {
    // SetEndOfFile cuts at the file pointer; the pointer is put back after,
    // so that, as with ftruncate, the cut does not move it.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER was;
    if (!SetFilePointerEx(Win(handle), zero, &was, FILE_CURRENT)) {
      return LastError(OsActivity::kOther);
    }
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(Win(handle), to, nullptr, FILE_BEGIN)) {
      return LastError(OsActivity::kOther);
    }
    int error = SetEndOfFile(Win(handle)) ? 0 : LastError(OsActivity::kWriting);
    SetFilePointerEx(Win(handle), was, nullptr, FILE_BEGIN);
    return error;
  }

  int Lock(OsHandle handle) override {
    // The range covers every offset, past the end included, so the lock
    // also holds what this run appends. Each try fails at once while a run
    // holds the file.
    DWORD error = 0;
    bool ended = StepUntil([&] {
      OVERLAPPED overlapped = At(0);
      error = LockFileEx(Win(handle),
                         LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         MAXDWORD, MAXDWORD, &overlapped)
                  ? 0
                  : GetLastError();
      return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
    });
    if (!ended) return kWaitBroken;
    return error == 0
               ? 0
               : DosErrorNumber(static_cast<int>(error), OsActivity::kOther);
  }

  int Close(OsHandle handle) override {
    std::erase(endless_inputs_, handle);
    return CloseHandle(Win(handle)) ? 0 : LastError(OsActivity::kWriting);
  }

  int Sync(OsHandle handle) override {
    return FlushFileBuffers(Win(handle)) ? 0 : LastError(OsActivity::kWriting);
  }

  // The range Lock locked.
  int Unlock(OsHandle handle) override {
    OVERLAPPED overlapped = At(0);
    return UnlockFileEx(Win(handle), 0, MAXDWORD, MAXDWORD, &overlapped)
               ? 0
               : LastError(OsActivity::kOther);
  }

  OsKind Kind(OsHandle handle) override {
    SetLastError(NO_ERROR);
    DWORD type = GetFileType(Win(handle));
    // FILE_TYPE_UNKNOWN is also the answer for a handle Windows cannot
    // tell; only the error code says which.
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
      return {false, LastError(OsActivity::kOther)};
    }
    return {type != FILE_TYPE_DISK, 0};
  }

  bool SameFile(OsHandle a, OsHandle b) override {
    BY_HANDLE_FILE_INFORMATION first, second;
    return GetFileInformationByHandle(Win(a), &first) &&
           GetFileInformationByHandle(Win(b), &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  }

  // No Windows program can remove or replace a score file a run holds
  // open (Open shares no delete), but under wine a Linux program beside it
  // can. The name is opened again, without access rights, to compare the
  // two files. Only a name that is gone or names another file counts: a
  // failure to ask is no answer.
  bool StillNamed(const std::string& path, OsHandle handle) override {
    std::wstring wide_path = WidePath(path);
    if (wide_path.empty()) return true;
    HANDLE named = CreateFileW(wide_path.c_str(), 0, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    bool same = SameFile(Os(named), handle);
    CloseHandle(named);
    return same;
  }

  OsFound Exists(const std::string& path) override {
    // The attributes of a name, not a search: ? and * are no wildcards
    // (such a name fails), and a directory counts as an entry.
    std::wstring wide_path = WidePath(path);
    if (wide_path.empty()) return {false, dos_error::kPathNotFound, true};
    if (GetFileAttributesW(wide_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return {true, 0};
    }
    DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:  // no such drive
      case ERROR_INVALID_NAME:   // a name no file can have, such as "a?b"
      case ERROR_DIRECTORY:      // a file where a directory should be
        return {false, 0};
      case ERROR_FILENAME_EXCED_RANGE:
        return {false, dos_error::kPathNotFound, true};
      default:
        return {false,
                DosErrorNumber(static_cast<int>(error), OsActivity::kOther)};
    }
  }

  OsListing ListDirectory(const std::string& path) override {
    OsListing listing;
    std::wstring pattern = WideDirectoryPath(path);
    if (pattern.empty()) {
      listing.error = dos_error::kPathNotFound;
      return listing;
    }
    pattern += L"*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      // No match at all is an empty directory (a drive's root has no "."),
      // and a directory that is not there holds no name in any case.
      DWORD error = GetLastError();
      // A file where the directory should be is "path not found", as on
      // DOS and POSIX, whatever code the search failed with (wine gives an
      // invalid name).
      if (IsFile(WidePath(path))) {
        listing.error = dos_error::kPathNotFound;
      } else if (error != ERROR_FILE_NOT_FOUND &&
                 error != ERROR_PATH_NOT_FOUND) {
        listing.error =
            DosErrorNumber(static_cast<int>(error), OsActivity::kReading);
      }
      return listing;
    }
    do {
      std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (auto ansi = AnsiName(found.cFileName)) listing.names.push_back(*ansi);
    } while (FindNextFileW(search, &found));
    DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
      listing.error =
          DosErrorNumber(static_cast<int>(error), OsActivity::kReading);
    }
    FindClose(search);
    return listing;
  }

  OsOpened LockDirectory(const std::string& path) override {
    // A directory handle takes no byte-range lock, so the lock is a mutex
    // named after the directory's full path, the same for every spelling
    // of it in this session.
    std::wstring full = WideDirectoryPath(path);
    if (full.empty()) return {-1, dos_error::kPathNotFound};
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (wchar_t c : full) {
      hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211u;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\tallymoor-dir-%016llx",
             static_cast<unsigned long long>(hash));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) return {-1, LastError(OsActivity::kOther)};
    DWORD waited = WAIT_TIMEOUT;
    bool ended = StepUntil([&] {
      waited = WaitForSingleObject(mutex, 0);
      return waited != WAIT_TIMEOUT;
    });
    // A run that ended while holding it leaves it abandoned, and free.
    if (ended && (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)) {
      return {Os(mutex), 0};
    }
    int error = ended ? LastError(OsActivity::kOther) : kWaitBroken;
    CloseHandle(mutex);
    return {-1, error};
  }

  void UnlockDirectory(OsHandle lock) override {
    ReleaseMutex(Win(lock));
    CloseHandle(Win(lock));
  }

  char DirectorySeparator() const override { return '\\'; }
  bool NamesReservedDevice(std::string_view name) const override;
  // Every spelling of a name is one entry.
  bool SeparateEntries(const std::string&, const std::string&) override {
    return false;
  }

 private:
  static constexpr DWORD kWaitStepMs = 10;

  // Asks `done` every few milliseconds until it answers true; false when a
  // user break comes first. A wait inside a Windows call could not be ended
  // by a break, which Windows reports on a thread of its own.
  template <typename Done>
  static bool StepUntil(Done done) {
    for (;;) {
      if (done()) return true;
      if (UserBreakSeen()) return false;
      Sleep(kWaitStepMs);
    }
  }

  static bool IsFile(const std::wstring& wide_path) {
    DWORD attributes = GetFileAttributesW(wide_path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // Waits until the pipe holds input or its writer has gone (the read then
  // tells which); false when a user break ends the wait first.
  static bool InputArrives(HANDLE pipe) {
    return StepUntil([&] {
      DWORD waiting = 0;
      return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) ||
             waiting > 0;
    });
  }

  // The inputs open for reading that are no disk files (pipes, devices):
  // a read from one may wait for its writer, or never come to an end.
  std::vector<OsHandle> endless_inputs_;
};

// The file system reads a name's bytes in the ANSI code page: the bytes it
// makes ¹, ² or ³ (0xB9, 0xB2 and 0xB3 in code page 1252 and the other Latin
// ones).
std::string SuperscriptDigits() {
  std::string digits;
  for (int value = 0x80; value <= 0xFF; ++value) {
    char byte = static_cast<char>(value);
    wchar_t wide = 0;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) ==
            1 &&
        (wide == L'\u00B9' || wide == L'\u00B2' || wide == L'\u00B3')) {
      digits += byte;
    }
  }
  return digits;
}

bool Win32Files::NamesReservedDevice(std::string_view name) const {
  static const std::string superscript_digits = SuperscriptDigits();
  return NamesDosDevice(name, superscript_digits);
}

}  // namespace

OsFiles& SystemFiles() {
  static Win32Files files;
  return files;
}

// ERROR_DISK_QUOTA_EXCEEDED, which not every set of headers names.
constexpr int kDiskQuotaExceeded = 1295;

// Windows' error codes 1 to 88 are those of DOS. Its codes already tell a
// read fault (30) from a write fault (29); the activity only tells a write
// that found no room.
int DosErrorNumber(int os_error, OsActivity activity) {
  constexpr int kFirstCriticalError = ERROR_WRITE_PROTECT;  // 19
  constexpr int kLastCriticalError = ERROR_GEN_FAILURE;     // 31
  switch (os_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:  // also FAT32's 4 GiB
    case kDiskQuotaExceeded:
      return dos_error::kDiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
      return dos_error::kPathNotFound;  // a path too long to hold, as
                                        // ENAMETOOLONG on POSIX
    case ERROR_DIRECTORY:
      return dos_error::kPathNotFound;  // a file where a directory should be,
                                        // as ENOTDIR on POSIX
    case ERROR_GEN_FAILURE:
      // wine reports a write past the file-size limit (EFBIG) so, and no
      // other code tells it apart.
      if (activity == OsActivity::kWriting) return dos_error::kDiskFull;
      break;
  }
  if (os_error >= kFirstCriticalError && os_error <= kLastCriticalError) {
    return dos_error::kWriteProtected + (os_error - kFirstCriticalError);
  }
  if (os_error >= 1 && os_error <= 88) return os_error;
  return dos_error::kGeneralFailure;
}

}  // namespace tallymoor
