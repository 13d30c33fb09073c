// dos_start.cc: the DOS program's start and end: the segment is shared out
// between image, heap and stack, the screen put into a text mode, the
// interrupt vectors set, and main run.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/exit.h"
#include "platform/dos/heap.h"
#include "platform/dos/out_of_memory.h"
#include "platform/dos/start_up.h"

// From the linker script, as addresses: the end of .bss, the room kept for
// the stack, and the constructors of static objects.
extern "C" char __bss_end[];
extern "C" char __stack_size[];
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

int main(int argc, char** argv);

extern "C" {
volatile std::uint8_t dos_break_seen;
volatile std::uint16_t dos_critical_code;
}

namespace tallymoor::dos {

namespace {

constexpr std::uint8_t kStackPattern = 0xA5;
// What the start itself may use of the stack while the pattern is laid.
constexpr std::uint16_t kStartFrame = 64;

std::uint16_t stack_top = 0;
std::uint16_t stack_bottom = 0;

std::uint16_t StackPointer() {
  std::uint16_t sp;
  asm volatile("movw %%sp, %0" : "=r"(sp));
  return sp;
}

// The text modes of 40 and 80 columns and the monochrome one; any other
// mode is switched to 80x25 colour text, which clears the screen.
void EnsureTextMode() {
  Registers r;
  r.ax = 0x0F00;
  CallVideo(r);
  std::uint8_t mode = r.ax & 0x7F;
  if (mode <= 3 || mode == 7) return;
  Registers set;
  set.ax = 0x0003;
  CallVideo(set);
}

#ifdef TALLYMOOR_DOS_PEAKS
char* PutText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

char* PutDecimal(char* out, unsigned value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}
#endif

// DOS closes the files a program left open only once it has given the
// critical-error vector back to the parent: a close that fails then (a
// write-protected disk, a drive gone) asks the parent's handler, and the
// shell's "Abort, Retry, Fail?" waits for a key nobody types, the batch
// file never resumed. So each handle past the five standard ones is closed
// here, under the program's own handler, which fails the call at once;
// DOS then holds nothing of the run's to write out.
void CloseLeftFiles() {
  constexpr std::uint16_t kHandleCount = 0x32;  // in the segment prefix
  std::uint16_t count = OwnWord(kHandleCount);
  for (std::uint16_t handle = 5; handle < count && handle < 256; ++handle) {
    Registers r;
    r.ax = 0x3E00;
    r.bx = handle;
    CallDos(r);
  }
}

}  // namespace

std::uint16_t StackLowWater() {
  const auto* byte = reinterpret_cast<const volatile std::uint8_t*>(
      static_cast<std::uintptr_t>(stack_bottom));
  std::uint16_t at = stack_bottom;
  while (at < stack_top && *byte == kStackPattern) {
    ++at;
    ++byte;
  }
  return at;
}

void Exit(int status) {
#ifdef TALLYMOOR_DOS_PEAKS
  // A measuring build leaves its peaks in PEAKS.TXT of the current folder.
  char line[32];
  char* end = line;
  end = PutText(end, "heap ");
  end = PutDecimal(end, static_cast<unsigned>(HeapPeak()));
  end = PutText(end, " stack ");
  end = PutDecimal(end, static_cast<unsigned>(stack_top - StackLowWater()));
  end = PutText(end, "\r\n");
  auto length = end - line;
  static const char kName[] = "PEAKS.TXT";
  Registers r;
  r.ax = 0x3C00;
  r.dx = Offset(kName);
  if (!CallDos(r)) {
    std::uint16_t handle = r.ax;
    WriteHandle(handle, line, static_cast<std::uint16_t>(length));
    Registers close;
    close.ax = 0x3E00;
    close.bx = handle;
    CallDos(close);
  }
#endif
  CloseLeftFiles();
  Terminate(static_cast<std::uint8_t>(status));
}

}  // namespace tallymoor::dos

extern "C" void DosStart() {
  using namespace tallymoor::dos;
  // start.S has checked that the block holds image, .bss, stack and the
  // least heap below the stack's top.
  stack_top = StackPointer();
  auto stack_size = Offset(__stack_size);
  stack_bottom = static_cast<std::uint16_t>(stack_top - stack_size);
  auto* fill = reinterpret_cast<volatile std::uint8_t*>(
      static_cast<std::uintptr_t>(stack_bottom));
  for (std::uint16_t at = stack_bottom; at < stack_top - kStartFrame; ++at) {
    *fill++ = kStackPattern;
  }
  StartHeap(__bss_end,
            reinterpret_cast<char*>(static_cast<std::uintptr_t>(stack_bottom)));
  ReserveForStop();
  EnsureTextMode();
  for (auto* constructor = __init_array_start; constructor != __init_array_end;
       ++constructor) {
    (*constructor)();
  }
  Exit(main(0, nullptr));
}
