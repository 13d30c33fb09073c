// program_texts.h: the program's own messages and a plain report, as the
// end-to-end tests expect them byte for byte.
#ifndef TALLYMOOR_TESTS_PROGRAM_TEXTS_H_
#define TALLYMOOR_TESTS_PROGRAM_TEXTS_H_

#include <string>

namespace tallymoor {

inline const std::string kBanner =
    "Tallymoor for FBB  v" TALLYMOOR_VERSION "   (c) the Tallymoor authors\r\n";
inline const std::string kSetupMessage =
    kBanner +
    "\xE2\x96\xA0 Error : kan FBB setting niet vinden.\r\n"
    "  u bent waarschijnlijk vergeten de FBB setting op te nemen\r\n"
    "  in uw appel.bat of autoexec.bat !\r\n"
    "  zet SET FBB=<path naar fbb> erin    vb: SET FBB=C:\\FBB\r\n"
    "\r\n";
inline const std::string kArgumentMessage =
    kBanner + "\xE2\x96\xA0 invalid number of parameters !\r\n";
/// One whole report for TETRIS.SC.
inline const std::string kOneReport =
    "GO_HIGHSCORE : TETRIS.SC\r\nPA3ABC 100\r\nSTOP_HIGHSCORE\r\n";

/// A whole report for the score file `name` (the GO line's text from its
/// column 16) holding `line`; several lines are joined with CR LF.
inline std::string Report(const std::string& name, const std::string& line) {
  return "GO_HIGHSCORE : " + name + "\r\n" + line + "\r\nSTOP_HIGHSCORE\r\n";
}

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_PROGRAM_TEXTS_H_
