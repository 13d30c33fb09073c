// gtest-port.h: GoogleTest's port header for the Windows test build, found
// before the one of GoogleTest's sources. The win32 thread model of the
// mingw-w64 compilers has no std::mutex or std::condition_variable, which
// GoogleTest's Notification is made of; this one waits on an atomic flag.
// GoogleTest uses it only to start threads of its own tests.
#ifndef TALLYMOOR_TESTS_WIN32_GTEST_CUSTOM_GTEST_PORT_H_
#define TALLYMOOR_TESTS_WIN32_GTEST_CUSTOM_GTEST_PORT_H_

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal

#endif  // TALLYMOOR_TESTS_WIN32_GTEST_CUSTOM_GTEST_PORT_H_
