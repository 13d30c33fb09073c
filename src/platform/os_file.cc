// os_file.cc: which file implementation is in use.
#include "platform/os_file.h"

namespace tallymoor {

namespace {
OsFiles* files_in_use = nullptr;
}  // namespace

OsFiles& Files() { return files_in_use ? *files_in_use : SystemFiles(); }

void UseFiles(OsFiles* files) { files_in_use = files; }

}  // namespace tallymoor
