// reference_rules.h: the DOS reading rules and the report rules written out
// again as plainly as possible, for the fuzzers to hold the program to.
#ifndef TALLYMOOR_TESTS_REFERENCE_RULES_H_
#define TALLYMOOR_TESTS_REFERENCE_RULES_H_

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tallymoor {

/// The lines a file's bytes read as: the text ends at the first Ctrl-Z, a
/// line at a CR (one LF right after it is skipped too), and only the first
/// 255 characters of a line are kept.
inline std::vector<std::string> ReferenceLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t cr = bytes.find('\r', at);
    std::size_t end = cr == std::string_view::npos ? bytes.size() : cr;
    lines.emplace_back(bytes.substr(at, std::min<std::size_t>(end - at, 255)));
    at = end;
    if (cr != std::string_view::npos) {
      ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
  }
  return lines;
}

/// Where an append to a file holding `bytes` writes: NUL bytes at the end
/// are passed over, then while the 128 bytes before the end hold a Ctrl-Z,
/// the end moves to the first of them, and again from there.
inline std::size_t ReferenceTextEnd(std::string_view bytes) {
  std::size_t end = bytes.size();
  for (;;) {
    while (end > 0 && bytes[end - 1] == '\0') --end;
    std::size_t start = end > 128 ? end - 128 : 0;
    std::size_t ctrl_z = bytes.find('\x1a', start);
    if (ctrl_z >= end) return end;
    end = ctrl_z;
  }
}

inline bool HoldsMarker(std::string line, std::string_view marker) {
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return line.find(marker) != std::string::npos;
}

struct ReferenceReports {
  /// Each report as its score file must get it, in the order of the file.
  std::vector<std::string> reports;
  /// True when a STOP line outside a report ends the run with 103.
  bool stray_stop = false;
};

/// The reports of a report file: from a GO line up to the next STOP line,
/// the next GO line or the end; a STOP line outside a report ends it all.
inline ReferenceReports ReportsOf(std::string_view bytes) {
  ReferenceReports found;
  bool copying = false;
  for (const std::string& line : ReferenceLines(bytes)) {
    if (HoldsMarker(line, "GO_HIGHSCORE")) {
      found.reports.emplace_back();
      copying = true;
    }
    if (copying) found.reports.back() += line + "\r\n";
    if (HoldsMarker(line, "STOP_HIGHSCORE")) {
      if (!copying) {
        found.stray_stop = true;
        break;
      }
      copying = false;
    }
  }
  return found;
}

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_REFERENCE_RULES_H_
