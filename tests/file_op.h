// file_op.h: names for the file operations that can fail, shared by the
// test file layers that fail them on demand.
#ifndef TALLYMOOR_TESTS_FILE_OP_H_
#define TALLYMOOR_TESTS_FILE_OP_H_

namespace tallymoor {

/// The file operations that can fail, as the fakes name them.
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
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FILE_OP_H_
