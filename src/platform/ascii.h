// ascii.h: capital letters as DOS makes them: a to z only, whatever the
// locale or code page.
#ifndef TALLYMOOR_PLATFORM_ASCII_H_
#define TALLYMOOR_PLATFORM_ASCII_H_

#include <cstddef>
#include <string_view>

namespace tallymoor {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_ASCII_H_
