// device_names.cc: the reserved device names.
#include "platform/device_names.h"

#include "platform/ascii.h"

namespace tallymoor {

bool NamesDosDevice(std::string_view name,
                    std::string_view superscript_digits) {
  std::size_t last_part = name.find_last_of("\\/:");
  if (last_part != std::string_view::npos) name.remove_prefix(last_part + 1);
  // Only what stands before the first dot counts, without the blanks at
  // its end.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device :
       {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (SameIgnoringAsciiCase(base, device)) return true;
  }
  if (base.size() != 4) return false;
  char digit = base[3];
  bool is_digit = (digit >= '1' && digit <= '9') ||
                  superscript_digits.find(digit) != std::string_view::npos;
  if (!is_digit) return false;
  std::string_view stem = base.substr(0, 3);
  return SameIgnoringAsciiCase(stem, "COM") ||
         SameIgnoringAsciiCase(stem, "LPT");
}

}  // namespace tallymoor
