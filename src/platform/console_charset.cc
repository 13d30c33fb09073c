// console_charset.cc: the square on consoles of different character sets.
#include "platform/console_charset.h"

#include "platform/ascii.h"

namespace tallymoor {

namespace {

// These bytes are both an answer of SquareForLocale and the pattern WithSquareAs searches for, so
// the two must stay the same sequence.
constexpr std::string_view kUtf8Square = "\xE2\x96\xA0";
constexpr std::string_view kCp437Square = "\xFE";
constexpr std::string_view kPlainSquare = "*";

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// Compares character-set names ignoring case and the "-" or "_" that
// spellings such as "UTF-8", "utf8" and "IBM_437" differ by.
std::string Normalized(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += AsciiUpper(c);
  }
  return out;
}

}  // namespace

std::string_view SquareForLocale(const char* lc_all, const char* lc_ctype,
                                 const char* lang) {
  // The first non-empty value decides alone: with LC_ALL "C" and LANG "de_DE.CP437", LANG is never
  // looked at and the result is the UTF-8 square.
  const char* locale = Set(lc_all) ? lc_all : Set(lc_ctype) ? lc_ctype : lang;
  if (!Set(locale)) return kUtf8Square;
  // language_TERRITORY.charset@modifier
  std::string_view name = locale;
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return kUtf8Square;
  std::string_view charset = name.substr(dot + 1);
  // Without an "@", find gives npos and substr keeps the whole rest; "ISO-8859-15@euro" becomes
  // "ISO-8859-15", which ends as "*".
  charset = charset.substr(0, charset.find('@'));
  std::string normal = Normalized(charset);
  if (normal.empty() || normal == "UTF8") return kUtf8Square;
  if (normal == "CP437" || normal == "IBM437" || normal == "437") {
    return kCp437Square;
  }
  return kPlainSquare;
}

std::string WithSquareAs(std::string_view utf8_text, std::string_view square) {
  std::string out;
  out.reserve(utf8_text.size());
  std::size_t from = 0;
  // The search runs over the input and resumes behind each match, so a replacement that itself
  // holds the square is not replaced again.
  for (std::size_t at = utf8_text.find(kUtf8Square); at != std::string::npos;
       at = utf8_text.find(kUtf8Square, from)) {
    out.append(utf8_text.substr(from, at - from));
    out.append(square);
    from = at + kUtf8Square.size();
  }
  // When the text ends in a square, from equals its size, which substr still accepts, giving an
  // empty tail.
  out.append(utf8_text.substr(from));
  return out;
}

}  // namespace tallymoor
