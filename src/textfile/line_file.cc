// line_file.cc: the DOS line rules on top of the operating system's files.
#include "textfile/line_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/dos_error.h"
#include "textfile/held_files.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

constexpr std::uint64_t kTailWindow = 128;

namespace place = line_file_place;

// The disk files open for reading, so that a cut of one of them by a file
// writing to it can end its reading where the cut is. Linked through the
// files themselves, as the cut-back list is, so that no heap is needed.
LineFile* readers = nullptr;

void StopReadingFrom(LineFile& file) {
  if (file.mode != LineFileMode::kReading) return;
  for (LineFile** link = &readers; *link != nullptr;
       link = &(*link)->next_reader) {
    if (*link == &file) {
      *link = file.next_reader;
      file.next_reader = nullptr;
      return;
    }
  }
}

// A file open for writing was cut at `cut`, and text will follow from
// there: a reader of the same file (a report naming its own report file)
// has to end there, or it would read the text this run writes.
void EndReadingAt(const LineFile& writer, std::uint64_t cut) {
  for (LineFile* reader = readers; reader != nullptr;
       reader = reader->next_reader) {
    if (&reader->files != &writer.files || cut >= reader->read_end) continue;
    if (!writer.files.SameFile(reader->handle, writer.handle)) continue;
    std::uint64_t read = reader->read_end - reader->unread;
    reader->unread = cut > read ? cut - read : 0;
    reader->read_end = cut;
  }
}

// The file layer of the last new file, whose directory awaits its sync.
OsFiles* noted_files = nullptr;

// Syncs the directory of the files created, after the files let go of.
void SyncLetGoAndNoted(bool strict) {
  SyncHeldFiles(strict);
  OsFiles* files = noted_files;
  noted_files = nullptr;
  int error = files != nullptr ? files->SyncNotedDirectories() : 0;
  if (error != 0 && strict) IoStop(error, place::kCreateFileSyncDirectory);
}

void SyncAtStop() { SyncLetGoAndNoted(false); }

void CloseIfOpen(LineFile& file) {
  if (IsOpen(file)) CloseFile(file);
}

// Makes the next byte available; false at the end of the file.
bool Fill(LineFile& file, const IoPlace& at) {
  if (file.position < file.end) return true;
  file.position = file.end = 0;
  if (file.unread == 0) return false;
  std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(file.buffer.size(), file.unread));
  OsMoved got = file.files.Read(file.handle, file.buffer.data(), want);
  if (got.error != 0) IoStop(got.error, at);
  file.end = got.count;
  file.unread -= got.count;
  return got.count > 0;
}

// The first `c` in [from, to), or `to`.
const char* FirstOf(const char* from, const char* to, char c) {
  const void* found = std::memchr(from, c, static_cast<std::size_t>(to - from));
  return found != nullptr ? static_cast<const char*>(found) : to;
}

void Flush(LineFile& file, const IoPlace& at) {
  if (file.end == 0) return;
  OsMoved put = file.files.Write(file.handle, file.buffer.data(), file.end);
  if (put.error != 0) IoStop(put.error, at);
  // A device may take less than it was given; a disk that does is full.
  if (put.count < file.end && !file.device) IoStop(dos_error::kDiskFull, at);
  file.end = 0;
}

void Put(LineFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t room = file.buffer.size() - file.end;
    std::size_t take = std::min(room, bytes.size());
    std::memcpy(file.buffer.data() + file.end, bytes.data(), take);
    file.end += take;
    bytes.remove_prefix(take);
    if (file.end == file.buffer.size()) Flush(file, place::kWriteLineWrite);
  }
}

// Where the text before `end` ends, from the 128 bytes before it: before
// the NUL bytes it ends in, or else before the first Ctrl-Z among them; `end`
// when they hold neither. A file the program writes ends in CR LF: NUL bytes
// at its end are what a crash leaves where a file's new length reached the
// disk and its data did not. A failed read stops the run: taken as finding
// neither, the new report could land behind a Ctrl-Z, hidden from every DOS
// reader.
std::uint64_t TextEndBefore(LineFile& file, std::uint64_t end) {
  std::uint64_t start = end > kTailWindow ? end - kTailWindow : 0;
  if (start == end) return end;
  char tail[kTailWindow];
  OsMoved got = file.files.ReadAt(file.handle, start, tail,
                                  static_cast<std::size_t>(end - start));
  if (got.error != 0) IoStop(got.error, place::kReadTail);
  std::size_t text = got.count;
  while (text > 0 && tail[text - 1] == '\0') --text;
  if (text < got.count) return start + text;
  const void* ctrl_z = std::memchr(tail, kCtrlZ, text);
  if (ctrl_z == nullptr) return start + text;
  return start +
         static_cast<std::uint64_t>(static_cast<const char*>(ctrl_z) - tail);
}

// Where writing starts in a disk file: after its text. Trailing NUL bytes
// and a Ctrl-Z in the last 128 bytes (with all after it) are cut off, and
// the cut goes on until neither is left: a cut can bring an older Ctrl-Z
// within 128 bytes of the new end, where the next append would cut again,
// and the text written now with it. A report written after that can never
// be cut: it holds no Ctrl-Z and ends in CR LF.
void PositionAtTextEnd(LineFile& file) {
  OsSize size = file.files.Size(file.handle);
  // Without the length, writing would start at offset 0 and overwrite the
  // file's old content, so this is a failure rather than a failed search.
  if (size.error != 0) IoStop(size.error, place::kFindTextEnd);
  std::uint64_t text_end = size.size;
  for (;;) {
    std::uint64_t cut = TextEndBefore(file, text_end);
    if (cut == text_end) break;
    text_end = cut;
  }
  if (text_end < size.size) {
    // A failed cut stops the run: the text written after the Ctrl-Z would
    // be hidden from every reader that stops at the end of the text.
    int error = file.files.Truncate(file.handle, text_end);
    if (error != 0) IoStop(error, place::kCutAtTextEnd);
    EndReadingAt(file, text_end);
  }
  if (size.size > 0) {
    int error = file.files.Seek(file.handle, text_end);
    if (error != 0) IoStop(error, place::kPositionAtTextEnd);
  }
  file.kept = {&file.files, file.handle, text_end};
}

// Binds the path and opens the file in `mode`, closing it first if it is
// still open: 0, or the system's error number with the file left closed.
// For writing, a held file opened on the path is taken up instead.
int OpenHandle(LineFile& file, std::string_view path, OsOpenMode os_mode,
               LineFileMode mode) {
  CloseIfOpen(file);
  file.path = BoundPath(path);
  OsOpened opened = {-1, 0};
  if (mode == LineFileMode::kWriting)
    opened.handle = TakeUpHeldFile(file.files, file.path);
  if (opened.handle == -1) opened = file.files.Open(file.path, os_mode);
  // Where the files let go of took the last handles, they make room.
  while (opened.error == dos_error::kTooManyOpenFiles && SyncOneHeldFile())
    opened = file.files.Open(file.path, os_mode);
  if (opened.error != 0) return opened.error;
  file.handle = opened.handle;
  file.mode = mode;
  file.device = false;
  file.position = file.end = 0;
  return 0;
}

// What follows the open of a file for writing: 0, or 2 (file not found)
// with the file closed when the path no longer names the file once it is
// locked.
int SetUpForWriting(LineFile& file) {
  OsKind kind = file.files.Kind(file.handle);
  // Unknown, the file is neither: a device gets no cut, a disk file no
  // writes that a device would take.
  if (kind.error != 0) IoStop(kind.error, place::kScoreFileKind);
  file.device = kind.device;
  if (file.device) return 0;
  // The lock is held until the file is closed, so the text end found below
  // stays the end while this run writes after it.
  int error = file.files.Lock(file.handle);
  if (error != 0) IoStop(error, place::kLockForWriting);
  // The holder the run waited for may have removed the file or renamed a
  // rewritten copy over it (a trimmer): text written now would go into a
  // file no name leads to any more.
  if (!file.files.StillNamed(file.path, file.handle)) {
    SetAside(file);
    return dos_error::kFileNotFound;
  }
  PositionAtTextEnd(file);
  JoinCutBack(file.kept);
  return 0;
}

}  // namespace

LineFile::~LineFile() {
  // Its file layer may go with it.
  if (noted_files == &files) noted_files = nullptr;
  if (mode == LineFileMode::kClosed) return;
  StopReadingFrom(*this);
  LeaveCutBack(kept);
  files.Close(handle);
}

std::string BoundPath(std::string_view path) {
  return std::string(path.substr(0, path.find('\0')));
}

namespace {

// `strict`: any failure but "no such entry" stops the run; else only a
// path the system cannot take, which tells nothing of the entry (taken as
// missing, a report would silently go unfiled).
bool Search(OsFiles& files, std::string_view path, bool strict) {
  OsFound found = files.Exists(BoundPath(path));
  if (found.error != 0 && (strict || found.too_long))
    IoStop(found.error, place::kFileExists);
  return found.found;
}

}  // namespace

bool FileExists(OsFiles& files, std::string_view path) {
  return Search(files, path, false);
}

bool FileExistsOrStop(OsFiles& files, std::string_view path) {
  return Search(files, path, true);
}

void OpenForReading(LineFile& file, std::string_view path) {
  int error = OpenHandle(file, path, OsOpenMode::kRead, LineFileMode::kReading);
  if (error != 0) IoStop(error, place::kOpenForReading);
  file.unread = std::numeric_limits<std::uint64_t>::max();
  OsKind kind = file.files.Kind(file.handle);
  if (kind.error != 0) IoStop(kind.error, place::kReportFileKind);
  if (!kind.device) {
    OsSize size = file.files.Size(file.handle);
    if (size.error != 0) IoStop(size.error, place::kReadingLength);
    file.unread = file.read_end = size.size;
    file.next_reader = readers;
    readers = &file;
  }
}

int CreateFileUnlessGone(LineFile& file, std::string_view path) {
  int error =
      OpenHandle(file, path, OsOpenMode::kCreate, LineFileMode::kWriting);
  if (error != 0) IoStop(error, place::kCreateFile);
  error = SetUpForWriting(file);
  if (error != 0) return error;
  if (file.device) return 0;
  // The name of a new file is on the disk apart from its data: without a
  // sync of its directory, a crash could lose the file and every report
  // synced into it. One sync serves every file created there in the run.
  noted_files = &file.files;
  SetSyncAtStop(&SyncAtStop);
  error = file.files.NoteCreated(file.path);
  if (error != 0) IoStop(error, place::kCreateFileSyncDirectory);
  return 0;
}

void CreateFile(LineFile& file, std::string_view path) {
  int error = CreateFileUnlessGone(file, path);
  if (error != 0) IoStop(error, place::kCreateFile);
}

void OpenForAppend(LineFile& file, std::string_view path) {
  int error = TryOpenForAppend(file, path);
  if (error != 0) IoStop(error, place::kOpenForAppend);
}

int TryOpenForAppend(LineFile& file, std::string_view path) {
  int error =
      OpenHandle(file, path, OsOpenMode::kReadWrite, LineFileMode::kWriting);
  return error != 0 ? error : SetUpForWriting(file);
}

int OpenForAppendUnlessGone(LineFile& file, std::string_view path) {
  int error = TryOpenForAppend(file, path);
  if (error != 0 && error != dos_error::kFileNotFound &&
      error != dos_error::kPathNotFound)
    IoStop(error, place::kOpenForAppend);
  return error;
}

bool AtEnd(LineFile& file) {
  if (file.mode != LineFileMode::kReading)
    IoStop(dos_error::kFileNotOpenForInput, place::kAtEndMode);
  return !Fill(file, place::kAtEndRead) || file.buffer[file.position] == kCtrlZ;
}

Text255 ReadLine(LineFile& file) {
  if (file.mode != LineFileMode::kReading)
    IoStop(dos_error::kFileNotOpenForInput, place::kReadLineMode);
  Text255 line;
  while (Fill(file, place::kReadLineRead)) {
    // The characters up to the next CR or Ctrl-Z in the buffer are taken
    // as one run; what does not fit in the line is passed over.
    const char* run = file.buffer.data() + file.position;
    const char* buffer_end = file.buffer.data() + file.end;
    const char* stop = FirstOf(run, buffer_end, kCr);
    stop = FirstOf(run, stop, kCtrlZ);
    std::size_t taken = static_cast<std::size_t>(stop - run);
    line.Append(std::string_view(run, taken));
    file.position += taken;
    if (stop == buffer_end) continue;
    if (*stop == kCtrlZ) break;  // never consumed: the text ends here
    ++file.position;
    // The LF may be the first byte of the next buffer load.
    if (Fill(file, place::kReadLineRead) && file.buffer[file.position] == kLf) {
      ++file.position;
    }
    break;
  }
  return line;
}

void WriteLine(LineFile& file, const Text255& text) {
  if (file.mode != LineFileMode::kWriting) {
    IoStop(dos_error::kFileNotOpenForOutput, place::kWriteLineMode);
  }
  Put(file, text.View());
  Put(file, "\r\n");
  if (file.device) Flush(file, place::kWriteLineWrite);
}

namespace {

// CloseFile, or with `hold` LetGoOfFile.
void EndFile(LineFile& file, bool hold) {
  if (file.mode == LineFileMode::kClosed)
    IoStop(dos_error::kFileNotOpen, place::kCloseFileMode);
  StopReadingFrom(file);
  if (file.mode == LineFileMode::kWriting) {
    Flush(file, place::kCloseFileWrite);
    if (!file.device) {
      // Held, the file waits for the run's end for its sync. A lock that
      // would not go is given up by the close, after the sync.
      if (hold) {
        SetSyncAtStop(&SyncAtStop);
        if (LetGoUntilSynced(file)) {
          file.mode = LineFileMode::kClosed;
          file.handle = -1;
          return;
        }
      }
      // On the disk before the close ends the lock, with all that was let
      // go of: a report is kept through a crash once the run has called
      // it filed. A failed sync is a failed write, and the stop cuts the
      // report back.
      int error = file.files.Sync(file.handle);
      if (error != 0) IoStop(error, place::kCloseFileSync);
      SyncLetGoAndNoted(true);
    }
    LeaveCutBack(file.kept);
  }
  int error = file.files.Close(file.handle);
  file.mode = LineFileMode::kClosed;
  file.handle = -1;
  if (error != 0) IoStop(error, place::kCloseFileHandle);
}

}  // namespace

void CloseFile(LineFile& file) { EndFile(file, false); }

void LetGoOfFile(LineFile& file) { EndFile(file, true); }

void SetAside(LineFile& file) {
  file.path.clear();
  EndFile(file, true);
}

void SyncFilesLetGo() {
  StartSyncingHeldFiles();
  SyncLetGoAndNoted(true);
}

bool IsOpen(const LineFile& file) { return file.mode != LineFileMode::kClosed; }

bool IsDevice(const LineFile& file) { return file.device; }

}  // namespace tallymoor
