// command_text.cc: splitting a whole command text into its arguments.
#include "platform/command_text.h"

namespace tallymoor {

namespace {

bool Separates(char byte) { return static_cast<unsigned char>(byte) <= 32; }

// Where the program's name ends, as Windows writes it: in quotes when it
// holds a blank.
std::size_t AfterProgramName(std::string_view text) {
  if (!text.empty() && text.front() == '"') {
    std::size_t closing = text.find('"', 1);
    return closing == std::string_view::npos ? text.size() : closing + 1;
  }
  std::size_t at = 0;
  while (at < text.size() && !Separates(text[at])) ++at;
  return at;
}

}  // namespace

std::vector<std::string> SplitCommandText(std::string_view text) {
  text.remove_prefix(AfterProgramName(text));
  std::vector<std::string> arguments;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && Separates(text[at])) ++at;
    std::size_t start = at;
    while (at < text.size() && !Separates(text[at])) ++at;
    if (at > start) arguments.emplace_back(text.substr(start, at - start));
  }
  return arguments;
}

}  // namespace tallymoor
