// console_charset.h: how the console's square is written for a locale.
#ifndef TALLYMOOR_PLATFORM_CONSOLE_CHARSET_H_
#define TALLYMOOR_PLATFORM_CONSOLE_CHARSET_H_

#include <string>
#include <string_view>

namespace tallymoor {

/// The bytes for the square (U+25A0) under the locale given by the values of
/// LC_ALL, LC_CTYPE and LANG (nullptr when unset); the first that is set and
/// not empty decides. UTF-8, or no character set named: U+25A0 in UTF-8;
/// CP437, IBM437 or 437: byte 254; anything else: "*".
std::string_view SquareForLocale(const char* lc_all, const char* lc_ctype,
                                 const char* lang);

/// `utf8_text` with every square replaced by `square`.
std::string WithSquareAs(std::string_view utf8_text, std::string_view square);

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_CONSOLE_CHARSET_H_
