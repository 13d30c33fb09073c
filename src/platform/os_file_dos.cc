// os_file_dos.cc: the file operations on DOS, through int 21h. DOS's error
// numbers pass through as they are; a critical error, which the program's
// int 24h handler fails at once, becomes 150 plus its code.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/start_up.h"
#include "platform/dos_error.h"
#include "platform/os_file.h"

namespace tallymoor {

namespace {

using dos::CallDos;
using dos::Offset;
using dos::Registers;

constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kSharingViolation = 32;
constexpr std::uint16_t kLockViolation = 33;
// Read-only, hidden, system, volume label, directory, archive.
constexpr std::uint16_t kEveryKindOfEntry = 0x3F;
// Sharing mode "deny none", so that a second run may open a score file
// and wait for its lock where SHARE is loaded.
constexpr std::uint16_t kOpenRead = 0x3D40;
constexpr std::uint16_t kOpenReadWrite = 0x3D42;

// The error of a failed call: DOS's own number, or 150 plus the code of a
// critical error that the int 24h handler noted during it (DOS then says
// 83, "fail on int 24h"); 150 is code 0, write-protected. A call that
// succeeds drops any note.
int ErrorOf(const Registers& r) {
  std::uint16_t critical = dos_critical_code;
  dos_critical_code = 0;
  if (critical != 0) return dos_error::kWriteProtected + (critical - 1);
  return DosErrorNumber(r.ax, OsActivity::kOther);
}

int Call(Registers& r) {
  if (CallDos(r)) return ErrorOf(r);
  dos_critical_code = 0;
  return 0;
}

std::uint16_t Handle(OsHandle handle) {
  return static_cast<std::uint16_t>(handle);
}

// Moves the file pointer (int 21h, 42h): `how` 0 from the start, 1 from
// the current position, 2 from the end.
int MovePointer(OsHandle handle, std::uint8_t how, std::uint32_t offset,
                std::uint32_t& position) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4200 | how);
  r.bx = Handle(handle);
  r.cx = static_cast<std::uint16_t>(offset >> 16);
  r.dx = static_cast<std::uint16_t>(offset);
  int error = Call(r);
  position = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
  return error;
}

OsMoved Transfer(std::uint16_t function, OsHandle handle, const char* bytes,
                 std::size_t count) {
  std::size_t done = 0;
  do {
    std::size_t chunk = count - done < 0xFFF0 ? count - done : 0xFFF0;
    Registers r;
    r.ax = function;
    r.bx = Handle(handle);
    r.cx = static_cast<std::uint16_t>(chunk);
    r.dx = Offset(bytes + done);
    int error = Call(r);
    if (error != 0) return {done, error};
    done += r.ax;
    if (r.ax < chunk) break;
  } while (done < count);
  return {done, 0};
}

// True from DOS 3.30 on, which knows commit file.
bool CommitKnown() {
  Registers r;
  r.ax = 0x3000;
  CallDos(r);
  std::uint8_t major = r.ax & 0xFF, minor = r.ax >> 8;
  return major > 3 || (major == 3 && minor >= 30);
}

class DosFiles final : public OsFiles {
 public:
  OsOpened Open(const std::string& path, OsOpenMode mode) override {
    Registers r;
    r.ax = mode == OsOpenMode::kRead ? kOpenRead : kOpenReadWrite;
    r.dx = Offset(path.c_str());
    int error = Call(r);
    if (error == dos_error::kFileNotFound && mode == OsOpenMode::kCreate) {
      // Created only once the open found nothing, so no file is emptied.
      r = Registers{};
      r.ax = 0x3C00;
      r.dx = Offset(path.c_str());
      error = Call(r);
    }
    if (error != 0) return {-1, error};
    return {r.ax, 0};
  }

  // A device (CON, AUX, a serial port) may send input without end, so
  // once a break is noted a read from one ends the run instead; a disk
  // file is read on to its end. DOS's own console input takes the break
  // only at the line's end, so a read from CON ends at the next one.
  OsMoved Read(OsHandle handle, char* into, std::size_t count) override {
    if (dos_break_seen != 0 && Kind(handle).device) return {0, kWaitBroken};
    return Transfer(0x3F00, handle, into, count);
  }

  OsMoved ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                 std::size_t count) override {
    std::uint32_t position;
    int error =
        MovePointer(handle, 0, static_cast<std::uint32_t>(offset), position);
    if (error != 0) return {0, error};
    return Read(handle, into, count);
  }

  OsMoved Write(OsHandle handle, const char* from, std::size_t count) override {
    if (count == 0) return {0, 0};
    return Transfer(0x4000, handle, from, count);
  }

  OsSize Size(OsHandle handle) override {
    std::uint32_t was, size, ignored;
    int error = MovePointer(handle, 1, 0, was);
    if (error == 0) error = MovePointer(handle, 2, 0, size);
    if (error != 0) return {0, error};
    MovePointer(handle, 0, was, ignored);
    return {size, 0};
  }

  int Seek(OsHandle handle, std::uint64_t offset) override {
    std::uint32_t position;
    return MovePointer(handle, 0, static_cast<std::uint32_t>(offset), position);
  }

  int Truncate(OsHandle handle, std::uint64_t length) override {
    // DOS cuts a file with a write of zero bytes at the cut; the pointer
    // is put back after, so that the cut does not move it.
    std::uint32_t was, ignored;
    int error = MovePointer(handle, 1, 0, was);
    if (error == 0) {
      error =
          MovePointer(handle, 0, static_cast<std::uint32_t>(length), ignored);
    }
    if (error == 0) {
      Registers r;
      r.ax = 0x4000;
      r.bx = Handle(handle);
      error = Call(r);
    }
    MovePointer(handle, 0, was, ignored);
    return error;
  }

  int Lock(OsHandle handle) override {
    // A held score file taken up again holds its lock still, and SHARE
    // would refuse this handle a second one over it.
    std::uint32_t bit = LockBit(handle);
    if ((locked_ & bit) != 0) return 0;
    // The whole range, past the end included, so that what this run
    // appends is locked too. Without SHARE, DOS knows no such function, and
    // then runs cannot overlap: nothing needs locking.
    for (;;) {
      Registers r;
      r.ax = 0x5C00;
      r.bx = Handle(handle);
      r.si = 0xFFFF;
      r.di = 0xFFFF;
      if (!CallDos(r) || r.ax == kInvalidFunction) {
        locked_ |= bit;
        return 0;
      }
      if (r.ax != kLockViolation && r.ax != kSharingViolation) {
        return ErrorOf(r);
      }
      // Another run holds the file: give the machine to it a moment.
      asm volatile("int $0x28" ::: "memory");
    }
  }

  int Close(OsHandle handle) override {
    locked_ &= ~LockBit(handle);
    Registers r;
    r.ax = 0x3E00;
    r.bx = Handle(handle);
    return Call(r);
  }

  // Commit file (int 21h, 68h) writes the file's buffers and its
  // directory entry out; DOS before 3.30 has no such call, and there the
  // close that follows at once does the same.
  int Sync(OsHandle handle) override {
    if (!CommitKnown()) return 0;
    Registers r;
    r.ax = 0x6800;
    r.bx = Handle(handle);
    return Call(r);
  }

  // Another handle on a file sees the length that this one wrote only
  // once it is committed or closed, so another run could write over a
  // report whose lock ended before: a file's lock ends with its close.
  int Unlock(OsHandle) override { return kInvalidFunction; }

  OsKind Kind(OsHandle handle) override {
    Registers r;
    r.ax = 0x4400;
    r.bx = Handle(handle);
    int error = Call(r);
    return {error == 0 && (r.dx & 0x80) != 0, error};
  }

  // No handle tells DOS which file it is open on, so two handles are only
  // the same file when they are one handle.
  bool SameFile(OsHandle a, OsHandle b) override { return a == b; }

  // Nor can a name be compared with a handle. Without SHARE no other
  // program runs beside the run (its lock is free at once); under SHARE,
  // in a multitasker, the name is taken as still naming the file.
  bool StillNamed(const std::string&, OsHandle) override { return true; }

  OsFound Exists(const std::string& path) override {
    // The search fills a disk transfer area; one of its own keeps DOS off
    // the command tail in the program segment prefix.
    static char transfer_area[43];
    Registers dta;
    dta.ax = 0x1A00;
    dta.dx = Offset(transfer_area);
    CallDos(dta);
    Registers r;
    r.ax = 0x4E00;
    r.cx = kEveryKindOfEntry;
    r.dx = Offset(path.c_str());
    int error = Call(r);
    if (error == 0) return {true, 0};
    // Only "no such entry" is an answer; a drive that is not ready or any
    // other failure is not.
    if (error == dos_error::kFileNotFound ||
        error == dos_error::kPathNotFound || error == dos_error::kNoMoreFiles) {
      return {false, 0};
    }
    return {false, error};
  }

  // DOS itself is case-blind, so no search for case variants is needed
  // (and a listing of a large folder would not fit in the segment).
  OsListing ListDirectory(const std::string&) override { return {}; }

  // One program runs at a time, and DOS makes every name capitals: no two
  // runs can create one name in two cases, and no lock is needed.
  OsOpened LockDirectory(const std::string&) override { return {-1, 0}; }
  void UnlockDirectory(OsHandle) override {}

  char DirectorySeparator() const override { return '\\'; }
  // DOS finds its devices (NUL, CON, CLOCK$, installed drivers, with any
  // extension) in every folder itself; the device test after the open
  // tells.
  bool NamesReservedDevice(std::string_view) const override { return false; }
  // Every spelling of a name is one entry.
  bool SeparateEntries(const std::string&, const std::string&) override {
    return false;
  }

 private:
  // The handles locked, a bit each: a process has 20 handles unless it
  // asks DOS for more, which this program never does.
  static std::uint32_t LockBit(OsHandle handle) {
    return handle >= 0 && handle < 32 ? 1u << handle : 0;
  }
  std::uint32_t locked_ = 0;
};

}  // namespace

OsFiles& SystemFiles() {
  static DosFiles files;
  return files;
}

// The numbers are DOS's own already.
int DosErrorNumber(int os_error, OsActivity) { return os_error; }

}  // namespace tallymoor
