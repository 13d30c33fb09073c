// screen_dump.cc: SCREEN.COM, a test helper run under DOSBox after the
// program: writes the 80x25 characters of the text screen (video memory,
// without attributes), then the cursor's row and column and the video mode, one
// byte each, to the file its argument names. The runner rebuilds the console
// text from them.
#include <cstdint>
#include <string>

#include "platform/dos/dos_calls.h"
#include "platform/process.h"

using tallymoor::dos::CallDos;
using tallymoor::dos::CallVideo;
using tallymoor::dos::Offset;
using tallymoor::dos::PeekByte;
using tallymoor::dos::Registers;

int main(int, char**) {
  std::vector<std::string> arguments = tallymoor::CommandArguments(0, nullptr);
  if (arguments.size() != 1) return 1;
  if (arguments[0] == "/GRAPHICS") {
    Registers graphics;
    graphics.ax = 0x0013;  // 320x200 in 256 colours
    CallVideo(graphics);
    return 0;
  }
  Registers mode;
  mode.ax = 0x0F00;
  CallVideo(mode);
  std::uint16_t video = (mode.ax & 0x7F) == 7 ? 0xB000 : 0xB800;
  std::string screen;
  for (std::uint16_t cell = 0; cell < 80 * 25; ++cell) {
    screen += static_cast<char>(PeekByte(video, cell * 2));
  }
  Registers cursor;
  cursor.ax = 0x0300;
  cursor.bx = mode.bx & 0xFF00;
  CallVideo(cursor);
  screen += static_cast<char>(cursor.dx >> 8);
  screen += static_cast<char>(cursor.dx & 0xFF);
  screen += static_cast<char>(mode.ax & 0x7F);

  Registers create;
  create.ax = 0x3C00;
  create.dx = Offset(arguments[0].c_str());
  if (CallDos(create)) return 2;
  tallymoor::dos::WriteHandle(create.ax, screen.data(),
                              static_cast<std::uint16_t>(screen.size()));
  Registers close;
  close.ax = 0x3E00;
  close.bx = create.ax;
  CallDos(close);
  return 0;
}
