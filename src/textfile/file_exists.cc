// file_exists.cc: the existence test.
#include "textfile/file_exists.h"

#include "platform/os_file.h"
#include "textfile/line_file.h"

namespace tallymoor {

bool FileExists(std::string_view path) {
  return Files().Exists(BoundPath(path));
}

}  // namespace tallymoor
