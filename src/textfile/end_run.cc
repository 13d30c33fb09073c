// end_run.cc: the one way a run ends, shared by every platform.
#include "textfile/end_run.h"

#include "platform/dos_error.h"
#include "platform/process.h"

namespace tallymoor {

void EndRun(int status) {
  // A break during the run is only acted on here, so that filing is never
  // cut short in the middle of a report.
  if (UserBreakSeen()) {
    ShowOnConsole("^C\r\n");
    EndProcess(dos_error::kBreakStatus);
  }
  EndProcess(status);
}

}  // namespace tallymoor
