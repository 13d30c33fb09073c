// fake_files.h: an in-memory file system that fails on demand, for tests of
// the line rules and the filer without a disk.
#ifndef TALLYMOOR_TESTS_FAKE_FILES_H_
#define TALLYMOOR_TESTS_FAKE_FILES_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_op.h"
#include "platform/os_file.h"

namespace tallymoor {

class FakeFiles final : public OsFiles {
 public:
  struct Entry {
    std::string bytes;
    bool directory = false;
    bool device = false;
  };

  /// Makes itself the implementation in use until it is destroyed.
  FakeFiles();
  ~FakeFiles() override;

  std::map<std::string, Entry> entries;
  /// Each call of `fail_op` fails with `fail_error`.
  std::optional<FileOp> fail_op;
  int fail_error = 0;
  /// Bytes the disk still takes; a write beyond them is cut short.
  std::optional<std::size_t> space;
  /// Every operation in the order it was made.
  std::vector<FileOp> log;

  std::size_t OpenHandles() const { return open_.size(); }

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
  struct OpenFile {
    std::string path;
    std::uint64_t position = 0;
  };
  int Fails(FileOp op);
  std::map<OsHandle, OpenFile> open_;
  OsHandle next_handle_ = 3;
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FAKE_FILES_H_
