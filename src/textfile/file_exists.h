// file_exists.h: FileExists, the test that decides whether a file is read,
// appended to or created.
#ifndef TALLYMOOR_TEXTFILE_FILE_EXISTS_H_
#define TALLYMOOR_TEXTFILE_FILE_EXISTS_H_

#include <string_view>

namespace tallymoor {

/// True when the path, cut at its first NUL byte, names an entry of any
/// kind: a file, a directory, a device, a symbolic link even when it
/// dangles. "?" and "*" are ordinary characters. Never stops the run.
bool FileExists(std::string_view path);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_FILE_EXISTS_H_
