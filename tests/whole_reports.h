// whole_reports.h: the check that a score file holds only whole reports,
// each report file's in its own order, nothing torn and nothing twice.
#ifndef TALLYMOOR_TESTS_WHOLE_REPORTS_H_
#define TALLYMOOR_TESTS_WHOLE_REPORTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallymoor {

/// The reports one report file hands out, as `ReportsOf` gives them.
using ReportList = std::vector<std::string>;

/// For each source, the indices of its reports that `bytes` is made of, in
/// order; runs filing at once may interleave their sources. Nothing when
/// `bytes` holds anything else: part of a report, a report out of its
/// order or twice, a stray byte.
std::optional<std::vector<std::vector<std::size_t>>> WholeReportsIn(
    std::string_view bytes, const std::vector<ReportList>& sources);

/// The indices 0 to count - 1: what a source that filed its first `count`
/// reports leaves.
std::vector<std::size_t> FirstReports(std::size_t count);

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_WHOLE_REPORTS_H_
