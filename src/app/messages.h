// messages.h: the title line and the messages the entry shows on the console.
#ifndef TALLYMOOR_APP_MESSAGES_H_
#define TALLYMOOR_APP_MESSAGES_H_

#include <string_view>

namespace tallymoor {

/// The title line, without its line end; TALLYMOOR_VERSION is project()'s.
inline constexpr std::string_view kBannerLine =
    "Tallymoor for FBB  v" TALLYMOOR_VERSION "   (c) the Tallymoor authors";

/// The lines shown when FBB's setting is missing, in UTF-8 (the square is
/// U+25A0), without line ends; an empty line follows them.
inline constexpr std::string_view kSetupMessageLines[] = {
    "\u25A0 Error : kan FBB setting niet vinden.",
    "  u bent waarschijnlijk vergeten de FBB setting op te nemen",
    "  in uw appel.bat of autoexec.bat !",
    "  zet SET FBB=<path naar fbb> erin    vb: SET FBB=C:\\FBB",
};

inline constexpr std::string_view kArgumentMessageLine =
    "\u25A0 invalid number of parameters !";

/// Writes one console line: the text and CR LF.
void ShowLine(std::string_view text);

/// Writes the title line.
void ShowBanner();

}  // namespace tallymoor

#endif  // TALLYMOOR_APP_MESSAGES_H_
