// score_name.cc: score file names, taken and matched as on DOS.
#include "filing/score_name.h"

#include <algorithm>

#include "platform/ascii.h"

namespace tallymoor {

namespace {

constexpr std::size_t kNameColumn = 16;
constexpr std::size_t kNameWidth = 9;

}  // namespace

Text255 ScoreFileName(const Text255& go_line) {
  std::string_view line = go_line.View();
  if (line.size() < kNameColumn) return Text255();
  return Text255(line.substr(kNameColumn - 1, kNameWidth));
}

bool NameLeavesDirectory(const Text255& name) {
  return name.View().find_first_of("\\/:") != std::string_view::npos;
}

std::string FileSystemName(const Text255& name) {
  std::string_view view = name.View();
  view = view.substr(0, view.find('\0'));
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  return std::string(view);
}

std::optional<std::string> CaseVariant(
    std::string_view name, const std::vector<std::string>& entries) {
  std::optional<std::string> found;
  for (const std::string& entry : entries) {
    if (SameIgnoringAsciiCase(entry, name) && (!found || entry < *found)) {
      found = entry;
    }
  }
  return found;
}

}  // namespace tallymoor
