// process_win32.cc: command line, environment, console and exit on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>

#include "platform/command_text.h"
#include "platform/os_file.h"
#include "platform/process.h"

namespace tallymoor {

namespace {

std::atomic<bool> user_break_seen{false};

BOOL WINAPI NoteUserBreak(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      user_break_seen = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // Windows ends the process as soon as this handler returns from a
      // close, so it waits here instead: the run goes on to its end (within
      // the few seconds Windows grants) and ends the process itself.
      user_break_seen = true;
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// Neither message has anywhere else to go when its stream is closed or
// full, so a failed write is skipped.
void WriteAll(HANDLE handle, std::string_view bytes) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  SystemFiles().Write(reinterpret_cast<OsHandle>(handle), bytes.data(),
                      bytes.size());
}

std::wstring Utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size = static_cast<int>(utf8.size());
  int wide_size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
  return wide;
}

// False when the console took none of the text; a console that fails part
// way has shown the rest on the screen already.
bool WriteToConsole(HANDLE console, std::wstring_view text) {
  bool shown = false;
  while (!text.empty()) {
    DWORD put = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()),
                       &put, nullptr) ||
        put == 0) {
      return shown;
    }
    shown = true;
    text.remove_prefix(put);
  }
  return true;
}

}  // namespace

// Windows hands a program one command text, not an argument vector, so it
// is split here as DOS splits it.
std::vector<std::string> CommandArguments(int, char**) {
  return SplitCommandText(GetCommandLineA());
}

// The block keeps each name in the case it was set in, so name=... and
// NAME=... stay apart here although Windows' own look-up confuses them.
std::optional<std::string> FirstEnvironmentEntry(std::string_view prefix) {
  std::optional<std::string> found;
  char* block = GetEnvironmentStringsA();
  if (block == nullptr) return found;
  for (const char* entry = block; *entry != '\0';) {
    std::string_view view = entry;
    if (view.starts_with(prefix)) {
      found = std::string(view);
      break;
    }
    entry += view.size() + 1;
  }
  FreeEnvironmentStringsA(block);
  return found;
}

// A parent may hand over a standard handle that is not open in this
// process (one it never let it inherit, or one it closed). Its value is
// then free, the next file the run opens may get it, and a message written
// through it would land in that file. Such a handle is dropped before
// anything is opened, so that the messages for it are skipped.
void ReserveStandardStreams() {
  for (DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN &&
        GetLastError() == ERROR_INVALID_HANDLE) {
      SetStdHandle(stream, nullptr);
    }
  }
}

void CatchUserBreak() {
  // A drive that is not ready, or a disk missing from it, fails the
  // operation with its number instead of asking the user in a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(NoteUserBreak, TRUE);
}

bool UserBreakSeen() { return user_break_seen; }

void ShowOnConsole(std::string_view utf8_text) {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    bool shown = WriteToConsole(console, Utf16(utf8_text));
    CloseHandle(console);
    if (shown) return;
  }
  // No console attached (a service, or a run with every stream redirected):
  // standard error, in UTF-8.
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), utf8_text);
}

void WriteStandardOutput(std::string_view bytes) {
  WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

}  // namespace tallymoor
