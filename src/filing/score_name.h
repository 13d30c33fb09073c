// score_name.h: from the columns of a GO line to the name of a score file.
#ifndef TALLYMOOR_FILING_SCORE_NAME_H_
#define TALLYMOOR_FILING_SCORE_NAME_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textfile/text255.h"

namespace tallymoor {

/// Columns 16 to 24 of the line, counting from 1, as they stand: fewer when
/// the line is shorter, none when it has fewer than 16 characters.
Text255 ScoreFileName(const Text255& go_line);

/// True when the name holds "\", "/" or ":" anywhere, NUL bytes and all.
bool NameLeavesDirectory(const Text255& name);

/// The name as the file system is given it: cut at its first NUL byte,
/// without trailing blanks, which DOS ignores.
std::string FileSystemName(const Text255& name);

/// The entry that `name` names in a case-blind file system: among the
/// entries equal to it with a to z upper-cased, the first in byte order.
std::optional<std::string> CaseVariant(std::string_view name,
                                       const std::vector<std::string>& entries);

}  // namespace tallymoor

#endif  // TALLYMOOR_FILING_SCORE_NAME_H_
