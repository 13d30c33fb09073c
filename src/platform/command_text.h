// command_text.h: the arguments of a command text that a program receives
// whole, as on DOS and Windows.
#ifndef TALLYMOOR_PLATFORM_COMMAND_TEXT_H_
#define TALLYMOOR_PLATFORM_COMMAND_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace tallymoor {

/// The arguments of a whole command text, the program's own name first:
/// the name is skipped (in quotes up to the closing one, else up to the
/// first byte of 32 or below), then every run of bytes above 32 is one
/// argument. Quotes are ordinary bytes.
std::vector<std::string> SplitCommandText(std::string_view text);

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_COMMAND_TEXT_H_
