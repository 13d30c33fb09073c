// process_dos.cc: command tail, environment and console on DOS.
#include <cstddef>
#include <cstdint>

#include "platform/command_text.h"
#include "platform/console_charset.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/start_up.h"
#include "platform/os_file.h"
#include "platform/process.h"

namespace tallymoor {

namespace {

using dos::CallDos;
using dos::Offset;
using dos::OwnWord;
using dos::PeekByte;
using dos::Registers;

// Fields of the program segment prefix.
constexpr std::uint16_t kEnvironmentSegment = 0x2C;
constexpr std::uint16_t kTailLength = 0x80;
constexpr std::uint16_t kTail = 0x81;

void SetVector(std::uint8_t number, void (*handler)()) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x2500 | number);
  r.dx = Offset(reinterpret_cast<const void*>(handler));
  CallDos(r);
}

}  // namespace

// DOS hands the program the command tail alone, after its name; the name
// SplitCommandText expects first is put back in front of it.
std::vector<std::string> CommandArguments(int, char**) {
  std::string text = "TALLYMOR ";
  std::uint16_t segment = dos::OwnSegment();
  std::uint8_t length = PeekByte(segment, kTailLength);
  for (std::uint16_t at = 0; at < length && at < 127; ++at) {
    text += static_cast<char>(PeekByte(segment, kTail + at));
  }
  return SplitCommandText(text);
}

// The environment block stays in its own segment and only the entry asked
// for is copied out: a whole copy (up to 32 KiB) would not fit in the
// program's one segment.
std::optional<std::string> FirstEnvironmentEntry(std::string_view prefix) {
  std::uint16_t segment = OwnWord(kEnvironmentSegment);
  std::uint16_t at = 0;
  while (PeekByte(segment, at) != 0) {
    std::uint16_t start = at;
    std::size_t matched = 0;
    while (matched < prefix.size() &&
           PeekByte(segment, at) ==
               static_cast<std::uint8_t>(prefix[matched])) {
      ++matched;
      ++at;
    }
    if (matched == prefix.size()) {
      std::string entry(prefix);
      for (std::uint8_t c; (c = PeekByte(segment, at)) != 0; ++at) {
        entry += static_cast<char>(c);
      }
      return entry;
    }
    at = start;
    while (PeekByte(segment, at) != 0) ++at;
    ++at;
  }
  return std::nullopt;
}

// DOS gives a file the lowest free handle: with handle 0, 1 or 2 closed by
// the parent, a file of the run would take it, and the message written to
// handle 1 would land in that file. Each closed one is opened on NUL,
// lowest first, so that the open gets the handle just found free.
void ReserveStandardStreams() {
  static const char kNul[] = "NUL";
  for (std::uint16_t handle = 0; handle <= 2; ++handle) {
    Registers info;
    info.ax = 0x4400;  // the device information, which a closed handle lacks
    info.bx = handle;
    if (!CallDos(info)) continue;
    Registers open;
    open.ax = 0x3D02;
    open.dx = Offset(kNul);
    CallDos(open);
  }
}

void CatchUserBreak() {
  SetVector(0x23, DosBreakHandler);
  SetVector(0x24, DosCriticalHandler);
}

bool UserBreakSeen() { return dos_break_seen != 0; }

// Through the BIOS, so that a redirected standard output leaves the
// messages on the screen. The teletype service moves the cursor, scrolls,
// and takes CR and LF as they are.
void ShowOnConsole(std::string_view utf8_text) {
  std::string text = WithSquareAs(utf8_text, "\xFE");
  Registers page;
  page.ax = 0x0F00;
  dos::CallVideo(page);
  for (char c : text) {
    Registers r;
    r.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
    r.bx = static_cast<std::uint16_t>((page.bx & 0xFF00) | 0x07);
    dos::CallVideo(r);
  }
}

// Through handle 1, so that it can be redirected; a failed write is
// skipped, since the message has nowhere else to go.
void WriteStandardOutput(std::string_view bytes) {
  constexpr OsHandle kStandardOutput = 1;
  SystemFiles().Write(kStandardOutput, bytes.data(), bytes.size());
}

}  // namespace tallymoor
