// score_name.cc: score file names, taken and matched as on DOS.
#include "filing/score_name.h"

#include <algorithm>

#include "platform/ascii.h"

namespace tallymoor {

namespace {

constexpr std::size_t kNameColumn = 16;

}  // namespace

Text255 ScoreFileName(const Text255& go_line) {
  std::string_view line = go_line.View();
  if (line.size() < kNameColumn) return Text255();
  return Text255(line.substr(kNameColumn - 1, kScoreNameWidth));
}

bool NameRefused(const Text255& name) {
  bool before_nul = true;
  for (char c : name.View()) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0) before_nul = false;
    if (c == '\\' || c == '/' || c == ':') return true;
    if (before_nul && (byte < 32 || byte == 127)) return true;
  }
  return false;
}

std::string FileSystemName(const Text255& name) {
  std::string_view view = name.View();
  view = view.substr(0, view.find('\0'));
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  return std::string(view);
}

std::optional<std::string> CaseVariant(
    std::string_view name, const std::vector<std::string>& entries) {
  const std::string* found = nullptr;
  for (const std::string& entry : entries) {
    if (entry == name) return entry;
    if (SameIgnoringAsciiCase(entry, name) && (!found || entry < *found)) {
      found = &entry;
    }
  }
  if (found == nullptr) return std::nullopt;
  return *found;
}

std::string CapitalsForm(std::string_view name) {
  std::string capitals(name);
  for (char& c : capitals) c = AsciiUpper(c);
  return capitals;
}

std::string OtherSpelling(std::string_view name) {
  std::string other(name);
  for (char& c : other) {
    if (c >= 'a' && c <= 'z') {
      c = AsciiUpper(c);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return other;
}

namespace {

std::string_view Given(const ResolvedNames::Entry& entry) {
  return std::string_view(entry.given.data(), entry.size);
}

}  // namespace

std::string_view ResolvedFile(const ResolvedNames& names,
                              std::string_view given) {
  for (const ResolvedNames::Entry& entry : names.entries) {
    if (entry.size != 0 && Given(entry) == given) {
      return std::string_view(entry.file.data(), entry.size);
    }
  }
  return {};
}

void RememberResolved(ResolvedNames& names, std::string_view given,
                      std::string_view file) {
  if (given.empty() || given.size() > kScoreNameWidth ||
      file.size() != given.size()) {
    return;
  }
  ResolvedNames::Entry* entry = nullptr;
  for (ResolvedNames::Entry& known : names.entries) {
    if (known.size != 0 && Given(known) == given) entry = &known;
  }
  if (entry == nullptr) {
    entry = &names.entries[names.next];
    names.next = (names.next + 1) % names.entries.size();
  }
  entry->size = static_cast<std::uint8_t>(given.size());
  std::copy(given.begin(), given.end(), entry->given.begin());
  std::copy(file.begin(), file.end(), entry->file.begin());
}

}  // namespace tallymoor
