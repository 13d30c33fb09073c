// file_reports.h: FileReports, which copies every score report of a report
// file to the end of the score file it names.
#ifndef TALLYMOOR_FILING_FILE_REPORTS_H_
#define TALLYMOOR_FILING_FILE_REPORTS_H_

#include <string_view>

#include "platform/os_file.h"

namespace tallymoor {

/// Files every report of the report file at `report_path` into `FbbDir()`,
/// through `files`.
/// Returns at once when the path names nothing. A STOP line outside a report
/// stops the run with 103; a score name that leads out of FBB's directory or
/// names a device stops it with 5; any failed file operation stops it with
/// the system's number.
void FileReports(OsFiles& files, std::string_view report_path);

}  // namespace tallymoor

#endif  // TALLYMOOR_FILING_FILE_REPORTS_H_
