// faulty_files.cc: fault injection over the operating system's files.
#include "faulty_files.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace tallymoor {

bool FaultStrikes(Fault fault, FileOp op) {
  switch (fault) {
    case Fault::kNoSpace:
      return op == FileOp::kWrite || op == FileOp::kClose;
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

int FaultErrno(Fault fault, FileOp op) {
  switch (fault) {
    case Fault::kNoSpace:
      return ENOSPC;
    case Fault::kIoError:
      return EIO;
    case Fault::kAccessDenied:
      return op == FileOp::kOpen ? EACCES : EPERM;
    case Fault::kTooManyFiles:
      return EMFILE;
    case Fault::kShortWrite:
      return 0;
  }
  return 0;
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

const char* FileOpName(FileOp op) {
  static const char* const kNames[] = {"Open",     "Read", "ReadAt",
                                       "Write",    "Size", "Seek",
                                       "Truncate", "Lock", "Close"};
  return kNames[static_cast<int>(op)];
}

SharedFaultRecord::SharedFaultRecord() {
  void* memory = mmap(nullptr, sizeof(FaultRecord), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("mmap failed");
  record_ = new (memory) FaultRecord();
}

SharedFaultRecord::~SharedFaultRecord() {
  munmap(record_, sizeof(FaultRecord));
}

FaultyFiles::FaultyFiles(Fault fault, std::size_t first, bool persistent,
                         FaultRecord& record)
    : fault_(fault),
      first_(first),
      persistent_(persistent),
      record_(record),
      system_(SystemFiles()) {}

int FaultyFiles::Strikes(FileOp op) {
  if (!FaultStrikes(fault_, op)) return 0;
  std::size_t number = ++record_.operations;
  bool struck = persistent_ ? number >= first_ : number == first_;
  if (!struck) return 0;
  if (op == FileOp::kTruncate && record_.injected > 0) {
    record_.cut_refused = true;
  }
  if (record_.injected < FaultRecord::kKept) {
    record_.struck[record_.injected] = op;
  }
  ++record_.injected;
  if (fault_ == Fault::kShortWrite) return -1;
  OsActivity activity =
      op == FileOp::kRead || op == FileOp::kReadAt ? OsActivity::kReading
      : op == FileOp::kWrite || op == FileOp::kTruncate || op == FileOp::kClose
          ? OsActivity::kWriting
          : OsActivity::kOther;
  return DosErrorNumber(FaultErrno(fault_, op), activity);
}

OsOpened FaultyFiles::Open(const std::string& path, OsOpenMode mode) {
  if (int error = Strikes(FileOp::kOpen)) return {-1, error};
  return system_.Open(path, mode);
}

OsMoved FaultyFiles::Read(OsHandle handle, char* into, std::size_t count) {
  if (int error = Strikes(FileOp::kRead)) return {0, error};
  return system_.Read(handle, into, count);
}

OsMoved FaultyFiles::ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                            std::size_t count) {
  if (int error = Strikes(FileOp::kReadAt)) return {0, error};
  return system_.ReadAt(handle, offset, into, count);
}

OsMoved FaultyFiles::Write(OsHandle handle, const char* from,
                           std::size_t count) {
  int error = Strikes(FileOp::kWrite);
  if (error == -1) return system_.Write(handle, from, count / 2);
  if (error != 0) return {0, error};
  return system_.Write(handle, from, count);
}

OsSize FaultyFiles::Size(OsHandle handle) {
  if (int error = Strikes(FileOp::kSize)) return {0, error};
  return system_.Size(handle);
}

int FaultyFiles::Seek(OsHandle handle, std::uint64_t offset) {
  if (int error = Strikes(FileOp::kSeek)) return error;
  return system_.Seek(handle, offset);
}

int FaultyFiles::Truncate(OsHandle handle, std::uint64_t length) {
  if (int error = Strikes(FileOp::kTruncate)) return error;
  return system_.Truncate(handle, length);
}

int FaultyFiles::Lock(OsHandle handle) {
  if (int error = Strikes(FileOp::kLock)) return error;
  return system_.Lock(handle);
}

int FaultyFiles::Close(OsHandle handle) {
  // As on Linux, a close that reports an error has released the handle.
  if (int error = Strikes(FileOp::kClose)) {
    system_.Close(handle);
    return error;
  }
  return system_.Close(handle);
}

bool FaultyFiles::IsDevice(OsHandle handle) { return system_.IsDevice(handle); }

bool FaultyFiles::Exists(const std::string& path) {
  return system_.Exists(path);
}

std::vector<std::string> FaultyFiles::ListDirectory(const std::string& path) {
  return system_.ListDirectory(path);
}

}  // namespace tallymoor
