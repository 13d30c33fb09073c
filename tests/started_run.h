// started_run.h: a run of the program that the test goes on beside, to
// signal it while it works or waits.
#ifndef TALLYMOOR_TESTS_STARTED_RUN_H_
#define TALLYMOOR_TESTS_STARTED_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_program.h"

namespace tallymoor {

/// One run of the program in a session of its own, with FBB as its whole
/// environment, standard output and the console (standard error, without
/// a terminal) going to files in `dir`. The signals in `ignored` are
/// ignored when it starts, as nohup or a shell's background job leave
/// them. A run still going when the object ends is killed.
class StartedRun {
 public:
  StartedRun(const TempDir& dir, const std::string& report_path,
             const std::string& fbb, const std::vector<int>& ignored = {});
  ~StartedRun();
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;

  bool Started() const { return pid_ > 0; }
  void Send(int signal) const;

  /// The exit status once the run has ended within `limit`; -1 while it
  /// still runs, 128 + the signal number when a signal ended it.
  int EndsWithin(std::chrono::milliseconds limit);

  std::string Output() const { return ReadBytes(out_); }
  std::string Console() const { return ReadBytes(err_); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_STARTED_RUN_H_
