// whole_reports.cc: a search for the reports a score file is made of.
#include "whole_reports.h"

#include <set>
#include <utility>

namespace tallymoor {

namespace {

// Backtracking search that splits the bytes into reports. From tries each source's remaining
// reports at an offset, recurses past a match and undoes the choice when the rest fails. On
// success, taken holds the answer.
struct Search {
  std::string_view bytes;
  const std::vector<ReportList>& sources;
  std::vector<std::size_t> next;  ///< per source, the first report not taken
  std::vector<std::vector<std::size_t>> taken;
  std::set<std::pair<std::size_t, std::vector<std::size_t>>> dead;

  bool From(std::size_t at) {
    if (at == bytes.size()) return true;
    // The outcome depends only on offset and next, so taken stays out of the key.
    if (dead.contains({at, next})) return false;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      const std::size_t first = next[s];
      // Reports may be skipped: with "a", "ab" and bytes "ab", index 0 strands "b", then index 1
      // fits.
      for (std::size_t i = first; i < sources[s].size(); ++i) {
        const std::string& report = sources[s][i];
        if (report.empty() || bytes.substr(at, report.size()) != report) {
          continue;
        }
        next[s] = i + 1;
        taken[s].push_back(i);
        if (From(at + report.size())) return true;
        taken[s].pop_back();
        next[s] = first;
      }
    }
    // By now next is back to its entry value, matching the lookup above.
    dead.insert({at, next});
    return false;
  }
};

}  // namespace

std::optional<std::vector<std::vector<std::size_t>>> WholeReportsIn(
    std::string_view bytes, const std::vector<ReportList>& sources) {
  Search search{bytes,
                sources,
                std::vector<std::size_t>(sources.size(), 0),
                std::vector<std::vector<std::size_t>>(sources.size()),
                {}};
  // Empty bytes succeed at once, with an empty list per source.
  if (!search.From(0)) return std::nullopt;
  return std::move(search.taken);
}

std::vector<std::size_t> FirstReports(std::size_t count) {
  std::vector<std::size_t> indices(count);
  for (std::size_t i = 0; i < count; ++i) indices[i] = i;
  return indices;
}

}  // namespace tallymoor
