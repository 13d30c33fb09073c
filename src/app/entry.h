// entry.h: the program entry: FBB's setting, the arguments, and the filing.
#ifndef TALLYMOOR_APP_ENTRY_H_
#define TALLYMOOR_APP_ENTRY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/os_file.h"

namespace tallymoor {

/// The value of the process environment's first entry that begins with the
/// capitals FBB directly followed by "=", whole; empty when there is none.
/// No case folding, no blanks before "=".
std::string FbbSetting();

/// True for 1, 2 or 3 arguments.
bool ArgumentCountValid(std::size_t argument_count);

/// One run with FBB's directory `fbb_setting`: files the reports of the
/// first argument through `files`, or shows why it cannot. Returns the exit
/// status (0) unless a file operation stops the run with its number first.
int RunEntry(OsFiles& files, const std::vector<std::string>& arguments,
             const std::string& fbb_setting);

}  // namespace tallymoor

#endif  // TALLYMOOR_APP_ENTRY_H_
