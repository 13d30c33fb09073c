// fbb_dir.cc: the program-wide FBB directory.
#include "filing/fbb_dir.h"

#include <utility>

namespace tallymoor {

namespace {
std::string& StoredFbbDir() {
  static std::string dir;
  return dir;
}
}  // namespace

void StoreFbbDir(std::string dir) { StoredFbbDir() = std::move(dir); }

const std::string& FbbDir() { return StoredFbbDir(); }

}  // namespace tallymoor
