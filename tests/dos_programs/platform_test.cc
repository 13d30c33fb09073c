// platform_test.cc: DOSTEST.COM, the DOS platform body's paths that DOSBox
// never takes by itself, taken by raising the interrupts here. Run under
// DOSBox with one argument naming the case; it prints what it saw to
// standard output, and the runner compares that byte for byte.
//   CRITICAL  a critical error during a failing call gives 150 plus its
//             code; a call that succeeds after one forgets it
//   BREAK     a user break, noted by the int 23h handler, ends the run
//             with ^C and 255
//   LOCK      what DOS answers to a lock, and that Lock takes it
//   MEMORY    a full heap ends the run through IoStop with 8, and the score
//             file being written is cut back to its old length
//   DEVICE    after a break a read from a device ends as a break, and a
//             read from a disk file goes on
//   STREAMS   with handle 1 closed by the parent, the run's reservation
//             opens it on NUL, so a file the run opens never takes it
//   COMMIT    Sync commits a written file, and on a handle that is closed
//             fails with 6: the DOS at hand is asked, not skipped
#include <string>

#include "platform/dos/dos_calls.h"
#include "platform/os_file.h"
#include "platform/process.h"
#include "textfile/end_run.h"
#include "textfile/line_file.h"

namespace tallymoor {
namespace {

void Print(const std::string& text) { WriteStandardOutput(text + "\r\n"); }

// What DOS does when a drive does not answer: calls int 24h with the
// critical-error code in the low byte of di.
void RaiseCriticalError(std::uint16_t code) {
  asm volatile("int $0x24" : "+D"(code) : "a"(std::uint16_t{0}) : "memory");
}

std::string Number(int n) { return std::to_string(n); }

int Critical() {
  OsFiles& files = SystemFiles();
  RaiseCriticalError(2);  // drive not ready
  Print("drive not ready: " +
        Number(files.Open("C:\\NONE.TXT", OsOpenMode::kRead).error));
  RaiseCriticalError(0);  // write-protected
  Print("write-protected: " +
        Number(files.Open("C:\\NONE.TXT", OsOpenMode::kRead).error));
  Print("no fault: " +
        Number(files.Open("C:\\NONE.TXT", OsOpenMode::kRead).error));
  RaiseCriticalError(2);
  OsOpened opened = files.Open("C:\\DOSTEST.COM", OsOpenMode::kRead);
  Print("success forgets it: " + Number(opened.error));
  files.Close(opened.handle);
  Print("then: " + Number(files.Open("C:\\NONE.TXT", OsOpenMode::kRead).error));
  return 0;
}

int Break() {
  asm volatile("int $0x23" ::: "memory");
  Print(UserBreakSeen() ? "break seen" : "no break seen");
  return 0;
}

// What the DOS at hand answers to a lock (int 21h, 5Ch) on an open file,
// and that the body's Lock takes that answer as success.
int LockAnswer() {
  OsFiles& files = SystemFiles();
  OsOpened opened = files.Open("C:\\DOSTEST.COM", OsOpenMode::kReadWrite);
  dos::Registers r;
  r.ax = 0x5C00;
  r.bx = static_cast<std::uint16_t>(opened.handle);
  r.si = 0xFFFF;
  r.di = 0xFFFF;
  bool failed = dos::CallDos(r);
  Print("lock: " + (failed ? "error " + Number(r.ax) : std::string("locked")));
  Print("Lock: " + Number(files.Lock(opened.handle)));
  files.Close(opened.handle);
  return 0;
}

int Memory() {
  LineFile score(SystemFiles());
  OpenForAppend(score, "SCORE.SC");
  // More than a buffer, so that some of it reaches the file.
  for (int i = 0; i < 20; ++i) WriteLine(score, Text255("new line"));
  // Never freed: the heap fills up until new stops the run.
  for (;;) new std::string(200, 'x');
}

int DeviceAfterBreak() {
  OsFiles& files = SystemFiles();
  asm volatile("int $0x23" ::: "memory");
  char bytes[16];
  for (const char* path : {"NUL", "C:\\DOSTEST.COM"}) {
    OsOpened opened = files.Open(path, OsOpenMode::kRead);
    OsMoved moved = files.Read(opened.handle, bytes, sizeof bytes);
    Print(std::string(path) + ": " +
          (moved.error == kWaitBroken ? std::string("broken")
                                      : Number(static_cast<int>(moved.count))));
    files.Close(opened.handle);
  }
  return 0;
}

// Standard output is handed on to a copy of its handle first, which is
// where this case reports; then handle 1 is closed as a parent may leave it.
int Streams() {
  OsFiles& files = SystemFiles();
  dos::Registers copy;
  copy.ax = 0x4500;
  copy.bx = 1;
  dos::CallDos(copy);
  const OsHandle report = copy.ax;
  dos::Registers close;
  close.ax = 0x3E00;
  close.bx = 1;
  dos::CallDos(close);
  ReserveStandardStreams();
  OsOpened score = files.Open("STREAMS.SC", OsOpenMode::kCreate);
  dos::Registers info;
  info.ax = 0x4400;
  info.bx = 1;
  bool closed = dos::CallDos(info);
  // Bit 7: a device; bit 2: the NUL device.
  bool nul = !closed && (info.dx & 0x84) == 0x84;
  std::string said = "score file on handle 1: ";
  said += score.handle == 1 ? "yes" : "no";
  said += "\r\nhandle 1: ";
  said += closed ? "closed" : nul ? "NUL" : "other";
  said += "\r\n";
  files.Write(report, said.data(), said.size());
  files.Close(score.handle);
  return 0;
}

int Commit() {
  OsFiles& files = SystemFiles();
  OsOpened opened = files.Open("COMMIT.SC", OsOpenMode::kCreate);
  files.Write(opened.handle, "x", 1);
  Print("Sync: " + Number(files.Sync(opened.handle)));
  files.Close(opened.handle);
  Print("after the close: " + Number(files.Sync(opened.handle)));
  return 0;
}

}  // namespace
}  // namespace tallymoor

int main(int argc, char** argv) {
  using namespace tallymoor;
  CatchUserBreak();
  std::vector<std::string> arguments = CommandArguments(argc, argv);
  std::string which = arguments.empty() ? "" : arguments[0];
  int status = 1;
  if (which == "CRITICAL") status = Critical();
  if (which == "BREAK") status = Break();
  if (which == "MEMORY") status = Memory();
  if (which == "LOCK") status = LockAnswer();
  if (which == "STREAMS") status = Streams();
  if (which == "DEVICE") status = DeviceAfterBreak();
  if (which == "COMMIT") status = Commit();
  EndRun(status);
}
