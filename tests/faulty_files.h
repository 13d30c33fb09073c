// faulty_files.h: the real file system with one fault injected on demand,
// to see what a run leaves behind when the k-th file operation fails.
#ifndef TALLYMOOR_TESTS_FAULTY_FILES_H_
#define TALLYMOOR_TESTS_FAULTY_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_op.h"
#include "platform/os_file.h"

namespace tallymoor {

/// The faults that can be injected, each on the operations where the
/// operating system can report it.
enum class Fault {
  kNoSpace,       ///< ENOSPC on Write and Close
  kIoError,       ///< EIO on every operation
  kAccessDenied,  ///< EACCES on Open, EPERM on Write and Truncate
  kTooManyFiles,  ///< EMFILE on Open
  kShortWrite,    ///< a Write that stores only the first half of its bytes
};

/// True when `fault` can strike `op`.
bool FaultStrikes(Fault fault, FileOp op);

/// The errno value a fault stands for (0 for a short write).
int FaultErrno(Fault fault, FileOp op);

const char* FaultName(Fault fault);
const char* FileOpName(FileOp op);

/// What a run met, kept where a forked child can leave it for its parent.
struct FaultRecord {
  std::size_t operations = 0;  ///< operations the fault could strike
  std::size_t injected = 0;    ///< how many of them it struck
  static constexpr std::size_t kKept = 32;
  FileOp struck[kKept] = {};  ///< the first operations it struck, in order
  bool cut_refused = false;   ///< a Truncate after the first fault failed
};

/// A `FaultRecord` in memory shared with the children forked after it was
/// made, so that a child's count survives its end.
class SharedFaultRecord {
 public:
  SharedFaultRecord();
  ~SharedFaultRecord();
  SharedFaultRecord(const SharedFaultRecord&) = delete;
  SharedFaultRecord& operator=(const SharedFaultRecord&) = delete;
  FaultRecord& operator*() const { return *record_; }
  FaultRecord* operator->() const { return record_; }

 private:
  FaultRecord* record_;
};

/// Wraps `SystemFiles()`. Counts every operation `fault` can strike and
/// strikes the `first`-th (counting from 1) alone, or, with `persistent`,
/// every one from it on. A struck operation is not carried out (a short
/// write stores half its bytes; a struck Close still releases the handle).
class FaultyFiles final : public OsFiles {
 public:
  FaultyFiles(Fault fault, std::size_t first, bool persistent,
              FaultRecord& record);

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
  bool IsDevice(OsHandle handle) override;
  bool Exists(const std::string& path) override;
  std::vector<std::string> ListDirectory(const std::string& path) override;

 private:
  /// 0 when `op` goes ahead, else the DOS error it fails with (or -1 for a
  /// short write).
  int Strikes(FileOp op);

  Fault fault_;
  std::size_t first_;
  bool persistent_;
  FaultRecord& record_;
  OsFiles& system_;
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FAULTY_FILES_H_
