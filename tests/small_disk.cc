// small_disk.cc: the small tmpfs.
#include "small_disk.h"

#include <sys/mount.h>

#include <cerrno>

namespace tallymoor {

SmallDisk::SmallDisk(const std::string& path) : path_(path) {
  const std::string options = "size=" + std::to_string(kSize) + ",mode=0755";
  mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (!mounted_) error_ = errno;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace tallymoor
