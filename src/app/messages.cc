// messages.cc: console lines.
#include "app/messages.h"

#include <string>

#include "platform/process.h"

namespace tallymoor {

void ShowLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  ShowOnConsole(line);
}

void ShowBanner() { ShowLine(kBannerLine); }

}  // namespace tallymoor
