// file_call_retry_test.cc: a write that a signal interrupts, before its
// first byte or after some of them, as a break may on FUSE, NFS or CIFS (a
// pipe shows both on any machine). The file layer goes on with the bytes
// not written yet, and only with them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os_file.h"

namespace tallymoor {
namespace {

extern "C" void Interrupted(int) {}

// True once the thread `tid` of this process waits in a write, within ten
// seconds.
bool WaitsInWrite(pid_t tid) {
  std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream call(path);
    long number = -1;
    if (call >> number && number == SYS_write) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(InterruptedWrite, GoesOnWithTheBytesNotWrittenYet) {
  struct sigaction action = {}, before = {};
  action.sa_handler = Interrupted;
  sigemptyset(&action.sa_mask);
  // As the program's break handler: no SA_RESTART.
  ASSERT_EQ(0, sigaction(SIGUSR1, &action, &before));
  for (bool full_before : {true, false}) {
    SCOPED_TRACE(full_before ? "before its first byte (EINTR)"
                             : "after some bytes (a short write)");
    int pipe_ends[2];
    ASSERT_EQ(0, pipe2(pipe_ends, O_CLOEXEC));
    int capacity = fcntl(pipe_ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::string filler(full_before ? capacity : 0, '-');
    if (full_before) {
      ASSERT_EQ(capacity, write(pipe_ends[1], filler.data(), filler.size()));
    }
    std::string bytes;
    for (int i = 0; bytes.size() < 4u * capacity; ++i)
      bytes += std::to_string(i) + ",";
    pthread_t writer = pthread_self();
    pid_t writer_tid = gettid();
    std::string received;
    bool interrupted = false;
    std::thread reader([&] {
      // The writer waits in the full pipe: interrupt it there, then drain.
      // A signal that comes a moment before the wait begins interrupts
      // nothing, so a few follow.
      interrupted = WaitsInWrite(writer_tid);
      for (int i = 0; interrupted && i < 10; ++i) {
        interrupted = pthread_kill(writer, SIGUSR1) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      char chunk[4096];
      for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<std::size_t>(got));
    });
    OsMoved moved =
        SystemFiles().Write(pipe_ends[1], bytes.data(), bytes.size());
    close(pipe_ends[1]);
    reader.join();
    close(pipe_ends[0]);
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(0, moved.error);
    EXPECT_EQ(bytes.size(), moved.count);
    EXPECT_TRUE(received == filler + bytes)
        << received.size() << " bytes received for "
        << filler.size() + bytes.size();
  }
  sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace tallymoor
