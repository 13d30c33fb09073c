// process.h: the process's side of the operating system: its command line,
// environment, console, standard output, user break and exit.
#ifndef TALLYMOOR_PLATFORM_PROCESS_H_
#define TALLYMOOR_PLATFORM_PROCESS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallymoor {

/// The command-line arguments, without the program's own name, split as the
/// platform hands them over.
std::vector<std::string> CommandArguments(int argc, char** argv);

/// The first entry of the process environment (NAME=value) that begins with
/// exactly `prefix`, whole; none when no entry does.
std::optional<std::string> FirstEnvironmentEntry(std::string_view prefix);

/// Called before the run opens any file: makes sure that no file it opens
/// can take the place of standard input, output or error, so that a
/// message meant for a closed stream is lost instead of written into a
/// file of the run.
void ReserveStandardStreams();

/// From now on a user break (Ctrl-C, a terminal hang-up, a termination
/// request) is noted instead of ending the process; a signal that was
/// ignored when the process started stays ignored.
void CatchUserBreak();

/// True once a user break has been noted.
bool UserBreakSeen();

/// Writes UTF-8 text to the console screen, not to standard output; where
/// there is no console, to standard error. A failed write is skipped.
void ShowOnConsole(std::string_view utf8_text);

/// Writes bytes to standard output; a failed write is skipped.
void WriteStandardOutput(std::string_view bytes);

/// Ends the process with `status` at once.
[[noreturn]] void EndProcess(int status);

/// Ends the run with `status`; when a user break was noted, first shows
/// "^C" and a line end, and a `status` of 0 becomes 255.
[[noreturn]] void EndRun(int status);

}  // namespace tallymoor

#endif  // TALLYMOOR_PLATFORM_PROCESS_H_
