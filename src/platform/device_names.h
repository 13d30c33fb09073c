// device_names.h: the names that DOS and Windows keep for their devices.
#ifndef TALLYMOOR_PLATFORM_DEVICE_NAMES_H_
#define TALLYMOOR_PLATFORM_DEVICE_NAMES_H_

#include <string_view>

namespace tallymoor {

/// True when a file name, whatever directory it stands in, names one of
/// the devices CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, or
/// Windows' console names CONIN$ and CONOUT$, in any case, with any
/// extension and blanks before it ("NUL.SC", "Com1 .txt", "conout$.sc").
/// The bytes in `superscript_digits`, those the code page makes ¹, ² or ³,
/// count as digits too, as Windows counts them.
bool NamesDosDevice(std::string_view name, std::string_view superscript_digits);

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_DEVICE_NAMES_H_
