// score_name.h: from the columns of a GO line to the name of a score file.
#ifndef TALLYMOOR_FILING_SCORE_NAME_H_
#define TALLYMOOR_FILING_SCORE_NAME_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textfile/text255.h"

namespace tallymoor {

/// The longest score file name: the nine columns a GO line gives it.
inline constexpr std::size_t kScoreNameWidth = 9;

/// Columns 16 to 24 of the line, counting from 1, as they stand: fewer when
/// the line is shorter, none when it has fewer than 16 characters.
Text255 ScoreFileName(const Text255& go_line);

/// True when the name is no name for a file in FBB's directory: it holds
/// "\", "/" or ":" anywhere, NUL bytes and all (it would lead out of the
/// directory), or a control character (1 to 31, or 127) before its first
/// NUL byte, which DOS and Windows cannot hold in a name.
bool NameRefused(const Text255& name);

/// The name as the file system is given it: cut at its first NUL byte,
/// without trailing blanks, which DOS ignores.
std::string FileSystemName(const Text255& name);

/// The entry that `name` names in a case-blind file system: the name itself
/// when it is an entry, else among the entries equal to it with a to z
/// upper-cased, the first in byte order.
std::optional<std::string> CaseVariant(std::string_view name,
                                       const std::vector<std::string>& entries);

/// The name with a to z upper-cased: the form DOS gives every name it
/// writes. Of all the entries `CaseVariant` may choose among, it is the
/// first in byte order, so when it is an entry, it is the one chosen.
std::string CapitalsForm(std::string_view name);

/// Another spelling of the name, for the test whether spellings are entries
/// of their own: each letter a to z, A to Z in the other case.
std::string OtherSpelling(std::string_view name);

/// The files that score names were found under during one run, the last 16
/// of them (a name that is its own file's name: no other spelling of it
/// stands beside it), so that a name met again opens its file
/// at once. Its size stays the same however many names a run meets.
struct ResolvedNames {
  struct Entry {
    std::array<char, kScoreNameWidth> given{};
    std::array<char, kScoreNameWidth> file{};
    /// Of both names, which differ only in case; 0 while the entry is free.
    std::uint8_t size = 0;
  };
  std::array<Entry, 16> entries{};
  std::size_t next = 0;  ///< the entry the next new name takes
};

/// The file that the score name `given` was found under; empty when it is
/// not remembered.
std::string_view ResolvedFile(const ResolvedNames& names,
                              std::string_view given);

/// Remembers that the score name `given` names `file`, a name of the same
/// length: in place of what `given` named before, else in place of the
/// oldest entry. A name that is empty or longer than a score name is not
/// remembered.
void RememberResolved(ResolvedNames& names, std::string_view given,
                      std::string_view file);

}  // namespace tallymoor

#endif  // TALLYMOOR_FILING_SCORE_NAME_H_
