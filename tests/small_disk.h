// small_disk.h: a 64 KiB tmpfs that a test mounts on a folder of its own,
// to fill a disk; mounting needs root.
#ifndef TALLYMOOR_TESTS_SMALL_DISK_H_
#define TALLYMOOR_TESTS_SMALL_DISK_H_

#include <cstdint>
#include <string>

namespace tallymoor {

/// The tmpfs, mounted on the existing folder `path` and unmounted whatever
/// happens; its root belongs to root (mode 0755).
class SmallDisk {
 public:
  static constexpr std::uint64_t kSize = 64 * 1024;
  explicit SmallDisk(const std::string& path);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  /// The errno of a mount that failed.
  int error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_SMALL_DISK_H_
