// started_run.h: a run of the program that the test goes on beside, to
// signal it while it works or waits, and the waits such a test needs: each
// for something it can see, each with a deadline.
#ifndef TALLYMOOR_TESTS_STARTED_RUN_H_
#define TALLYMOOR_TESTS_STARTED_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

namespace tallymoor {

/// How long a test waits for a run to reach the state it means to signal
/// it in: far more than the run needs, so that only a run that never gets
/// there fails.
inline constexpr std::chrono::seconds kReachDeadline{30};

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
  pid_t Pid() const { return pid_; }
  void Send(int signal) const;

  /// The exit status once the run has ended within `limit`; -1 while it
  /// still runs, 128 + the signal number when a signal ended it.
  int EndsWithin(std::chrono::milliseconds limit);

  /// True once the run holds `path` open, within kReachDeadline; false
  /// when it ends or the time is up first.
  bool Holds(const std::string& path);

  /// True once `path` holds bytes (the run has filed something there),
  /// within kReachDeadline; false when the run ends or the time is up
  /// first.
  bool Wrote(const std::string& path);

  /// The writing end of the FIFO `path` once the run has opened it for
  /// reading: -1 when the run ends or kReachDeadline passes first.
  int FifoWriter(const std::string& path);

  /// True once the run sleeps in the system (for input, a lock, a FIFO's
  /// other end) and goes on sleeping for a few looks in a row, within
  /// kReachDeadline; false when it ends or the time is up first.
  bool Sleeps();

  std::string Output() const { return ReadBytes(out_); }
  std::string Console() const { return ReadBytes(err_); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

/// The writing end of a FIFO, opened once a reader has it open, within
/// kReachDeadline: -1 when none came, or as soon as `gone` (when given)
/// says none will. (A plain open would wait for ever for a run that never
/// opens its report.)
int OpenFifoWriter(const std::string& path,
                   const std::function<bool()>& gone = {});

/// The process waiting for the lock another holds on `path` (an flock),
/// as soon as one waits, within kReachDeadline; -1 when none came.
pid_t LockWaiter(const std::string& path);

/// What "within a second" comes to for the program as the tests start it,
/// here and now: the second it promises on real hardware, plus three times
/// the slowest of three reference runs (start, file one report, end)
/// through the same command, in a folder made in `dir`. Under an emulator
/// or on a busy machine the reference grows with the slowdown; a run that
/// ignores a break never ends, and fails the bound however far it lies.
std::chrono::milliseconds WithinASecond(const TempDir& dir);

/// The fields of /proc/PID/stat from the state letter on (after the
/// process's name, which may hold blanks and parentheses); empty once the
/// process is gone.
std::string ProcessStat(pid_t pid);

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_STARTED_RUN_H_
