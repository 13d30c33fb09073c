// wait_posix.h: a call that may wait as long as another process likes,
// ended by a user break within a second. Apart from the file body so that a
// test can drive it with a wait of its own.
#ifndef TALLYMOOR_PLATFORM_WAIT_POSIX_H_
#define TALLYMOOR_PLATFORM_WAIT_POSIX_H_

#include <sys/time.h>

#include <cerrno>
#include <csignal>

#include "platform/process.h"

namespace tallymoor {

extern "C" inline void NoteTick(int) {}

// Ticks every second while it lives, each tick ending a call that waits. A
// break's own signal ends the call too, but one that came just before the
// call began would be missed; the next tick catches it.
class BreakTimer {
 public:
  BreakTimer() {
    struct sigaction action = {};
    action.sa_handler = NoteTick;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    itimerval every_second = {{1, 0}, {1, 0}};
    setitimer(ITIMER_REAL, &every_second, nullptr);
  }
  ~BreakTimer() {
    int saved = errno;
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    errno = saved;
  }
  BreakTimer(const BreakTimer&) = delete;
  BreakTimer& operator=(const BreakTimer&) = delete;
};

/// Makes `call`, which may wait for another process (for a lock it holds,
/// for a FIFO's writer), again after each signal, until it ends on its own
/// or a user break is seen: then `broken` is true and the result -1.
template <typename Call>
int WaitedFor(Call call, bool& broken) {
  BreakTimer timer;
  for (;;) {
    if (UserBreakSeen()) {
      broken = true;
      return -1;
    }
    int result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_WAIT_POSIX_H_
