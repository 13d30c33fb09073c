// end_run.h: EndRun, the one way a run ends, built on the process seam.
#ifndef TALLYMOOR_TEXTFILE_END_RUN_H_
#define TALLYMOOR_TEXTFILE_END_RUN_H_

namespace tallymoor {

/// Ends the run: with "^C", a line end and status 255 when a user break was
/// noted, else with `status`.
[[noreturn]] void EndRun(int status);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_END_RUN_H_
