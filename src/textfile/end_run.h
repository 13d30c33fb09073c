// end_run.h: EndRun, the one way a run ends, built on the process seam.
#ifndef TALLYMOOR_TEXTFILE_END_RUN_H_
#define TALLYMOOR_TEXTFILE_END_RUN_H_

namespace tallymoor {

/// Ends the run with `status`; when a user break was noted, first shows
/// "^C" and a line end, and a `status` of 0 becomes 255.
[[noreturn]] void EndRun(int status);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_END_RUN_H_
