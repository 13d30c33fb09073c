// exit.h: the end of the DOS program.
#ifndef TALLYMOOR_PLATFORM_DOS_EXIT_H_
#define TALLYMOOR_PLATFORM_DOS_EXIT_H_

namespace tallymoor::dos {

/// Ends the program with `status` (int 21h, 4Ch). A measuring build first
/// writes its peak heap and stack to PEAKS.TXT.
[[noreturn]] void Exit(int status);

}  // namespace tallymoor::dos

#endif  // TALLYMOOR_PLATFORM_DOS_EXIT_H_
