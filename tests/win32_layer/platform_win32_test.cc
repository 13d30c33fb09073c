// platform_win32_test.cc: the Windows platform layer on its own: its error
// numbers, its device names, and its file operations in a temporary folder.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/os_file.h"
#include "platform/process.h"

namespace tallymoor {
namespace {

TEST(Win32ErrorNumber, KeepsDosCodesAndMapsTheRest) {
  struct {
    int windows_error;
    int dos_number;
    int while_writing = dos_number;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_HANDLE, 6},
      {ERROR_SHARING_VIOLATION, 32},
      {ERROR_LOCK_VIOLATION, 33},
      {88, 88},
      {ERROR_WRITE_PROTECT, 150},
      {ERROR_BAD_UNIT, 151},
      {ERROR_NOT_READY, 152},
      {ERROR_CRC, 154},
      {ERROR_WRITE_FAULT, 160},
      {ERROR_READ_FAULT, 161},
      // wine's code for a write past the file-size limit
      {ERROR_GEN_FAILURE, 162, 101},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_DISK_FULL, 101},
      {ERROR_FILE_TOO_LARGE, 101},
      {1295, 101},  // ERROR_DISK_QUOTA_EXCEEDED
      {89, 162},
      {ERROR_INVALID_NAME, 162},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_DIRECTORY, 3},  // a file where a directory should be
      {0, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows_error);
    EXPECT_EQ(c.dos_number,
              DosErrorNumber(c.windows_error, OsActivity::kReading));
    EXPECT_EQ(c.dos_number,
              DosErrorNumber(c.windows_error, OsActivity::kOther));
    EXPECT_EQ(c.while_writing,
              DosErrorNumber(c.windows_error, OsActivity::kWriting));
  }
}

// The rule itself is tested on every platform; here, that the body hands
// it the superscript digits of the ANSI code page.
TEST(Win32DeviceName, TakesTheSuperscriptDigitsOfTheCodePage) {
  // 0xB9, 0xB2 and 0xB3 are the superscripts in code page 1252.
  const bool superscripts = GetACP() == 1252;
  EXPECT_TRUE(SystemFiles().NamesReservedDevice("C:\\FBB\\Com1 .sc"));
  for (const char* name : {"COM\xB9", "lpt\xB2.sc", "LPT\xB3"}) {
    EXPECT_EQ(superscripts, SystemFiles().NamesReservedDevice(name)) << name;
  }
  EXPECT_FALSE(SystemFiles().NamesReservedDevice("COM\xB4"));
}

class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    dir_ = std::string(temp) + "tallymoor-win32-" +
           std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::string& name : SystemFiles().ListDirectory(dir_).names) {
      DeleteFileA((dir_ + "\\" + name).c_str());
    }
    RemoveDirectoryA(dir_.c_str());
  }
  std::string Path(const char* name) const { return dir_ + "\\" + name; }

  OsHandle OpenOrFail(const std::string& path, OsOpenMode mode) {
    OsOpened opened = SystemFiles().Open(path, mode);
    EXPECT_EQ(0, opened.error) << path;
    return opened.handle;
  }

  std::string ReadAll(const std::string& path) {
    OsHandle handle = OpenOrFail(path, OsOpenMode::kRead);
    std::string bytes;
    char chunk[64];
    for (OsMoved got;
         (got = SystemFiles().Read(handle, chunk, sizeof chunk)).count > 0;) {
      bytes.append(chunk, got.count);
    }
    SystemFiles().Close(handle);
    return bytes;
  }

  std::string dir_;
};

TEST_F(Win32Files, CreateNeverEmptiesAndTruncateKeepsThePosition) {
  OsFiles& files = SystemFiles();
  OsHandle handle = OpenOrFail(Path("A.SC"), OsOpenMode::kCreate);
  ASSERT_EQ(6u, files.Write(handle, "ABCDEF", 6).count);
  EXPECT_EQ(0, files.Sync(handle));
  EXPECT_EQ(0, files.NoteCreated(Path("A.SC")));
  EXPECT_EQ(0, files.SyncNotedDirectories());
  ASSERT_EQ(0, files.Close(handle));

  handle = OpenOrFail(Path("A.SC"), OsOpenMode::kCreate);
  EXPECT_EQ(6u, files.Size(handle).size);
  char tail[8] = {};
  OsMoved got = files.ReadAt(handle, 2, tail, sizeof tail);
  EXPECT_EQ(0, got.error);
  EXPECT_EQ("CDEF", std::string(tail, got.count));
  EXPECT_EQ(0u, files.ReadAt(handle, 9, tail, sizeof tail).count);
  ASSERT_EQ(0, files.Seek(handle, 1));
  ASSERT_EQ(0, files.Truncate(handle, 3));
  EXPECT_EQ(3u, files.Size(handle).size);
  ASSERT_EQ(1u, files.Write(handle, "x", 1).count);  // still at offset 1
  EXPECT_FALSE(files.Kind(handle).device);
  ASSERT_EQ(0, files.Lock(handle));
  ASSERT_EQ(0, files.Close(handle));
  EXPECT_EQ("AxC", ReadAll(Path("A.SC")));
}

// While a run holds a score file open, no other Windows program can move
// another file over it or remove it, so the name keeps naming the run's
// file; the report file, which the run only reads, may be removed.
TEST_F(Win32Files, ScoreFileOpenForWritingCannotBeReplacedOrRemoved) {
  OsFiles& files = SystemFiles();
  OsHandle handle = OpenOrFail(Path("S.SC"), OsOpenMode::kCreate);
  files.Close(OpenOrFail(Path("S.NEW"), OsOpenMode::kCreate));
  EXPECT_FALSE(MoveFileExA(Path("S.NEW").c_str(), Path("S.SC").c_str(),
                           MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(DeleteFileA(Path("S.SC").c_str()));
  EXPECT_TRUE(files.StillNamed(Path("S.SC"), handle));
  files.Close(handle);
  handle = OpenOrFail(Path("S.NEW"), OsOpenMode::kRead);
  EXPECT_TRUE(DeleteFileA(Path("S.NEW").c_str()));
  files.Close(handle);
  DeleteFileA(Path("S.SC").c_str());
}

TEST_F(Win32Files, ExistenceAndListingSeeEveryKindOfEntry) {
  OsFiles& files = SystemFiles();
  ASSERT_TRUE(CreateDirectoryA(Path("SUB").c_str(), nullptr));
  files.Close(OpenOrFail(Path("B.SC"), OsOpenMode::kCreate));
  EXPECT_TRUE(files.Exists(Path("SUB")).found);
  EXPECT_TRUE(files.Exists(Path("b.sc")).found);   // case-blind
  EXPECT_FALSE(files.Exists(Path("*.SC")).found);  // no wildcards
  EXPECT_FALSE(files.Exists(Path("C.SC")).found);
  // Each is the answer "no such entry", no failed search.
  for (const char* missing : {"*.SC", "C.SC", "NOWHERE\\C.SC", "B.SC\\C.SC"}) {
    EXPECT_EQ(0, files.Exists(Path(missing)).error) << missing;
  }
  std::vector<std::string> names = files.ListDirectory(dir_).names;
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"B.SC", "SUB"}), names);
  EXPECT_EQ(names, [&] {
    std::vector<std::string> again = files.ListDirectory(dir_ + "\\").names;
    std::sort(again.begin(), again.end());
    return again;
  }());
  EXPECT_EQ(0, files.ListDirectory(Path("NONE")).error);
  // A file is no directory: "path not found", as on DOS and POSIX.
  EXPECT_EQ(3, files.ListDirectory(Path("B.SC")).error);
  RemoveDirectoryA(Path("SUB").c_str());
}

// FBB as a bare drive: its score files' paths (the drive, a backslash, the
// name) lie in the drive's root, so the listing must be the root's too,
// not that of the drive's current directory, which this folder is made.
TEST_F(Win32Files, BareDriveListsTheRootOfTheDrive) {
  OsFiles& files = SystemFiles();
  files.Close(OpenOrFail(Path("ONLY.HERE"), OsOpenMode::kCreate));
  char was[MAX_PATH];
  ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, was));
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  const std::string drive = dir_.substr(0, 2);
  OsListing bare = files.ListDirectory(drive);
  OsListing root = files.ListDirectory(drive + "\\");
  SetCurrentDirectoryA(was);
  ASSERT_EQ(0, bare.error);
  std::sort(bare.names.begin(), bare.names.end());
  std::sort(root.names.begin(), root.names.end());
  EXPECT_FALSE(root.names.empty());
  EXPECT_EQ(root.names, bare.names);
  EXPECT_EQ(0, std::count(bare.names.begin(), bare.names.end(), "ONLY.HERE"));
}

TEST_F(Win32Files, FailedOpensGiveTheirDosNumber) {
  struct {
    std::string path;
    OsOpenMode mode;
    int error;
  } cases[] = {
      {Path("MISSING.SC"), OsOpenMode::kReadWrite, 2},
      {Path("NOWHERE\\A.SC"), OsOpenMode::kCreate, 3},
      {dir_, OsOpenMode::kRead, 5},
      {Path("A*B"), OsOpenMode::kCreate, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OsOpened opened = SystemFiles().Open(c.path, c.mode);
    EXPECT_EQ(c.error, opened.error);
  }
}

// A standard handle the parent handed over but that is not open here: its
// value is free, and a file the run opens may get it. Dropped at the start,
// it is never written through, so the message cannot land in that file.
// Handles that are open stay.
TEST_F(Win32Files, AStandardHandleNotOpenIsNeverWrittenThrough) {
  HANDLE saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE saved_input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE open_input =
      CreateFileA(Path("IN").c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, open_input);
  HANDLE gone = CreateFileA(Path("GONE").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, gone);
  CloseHandle(gone);
  SetStdHandle(STD_INPUT_HANDLE, open_input);
  SetStdHandle(STD_OUTPUT_HANDLE, gone);

  ReserveStandardStreams();
  HANDLE output_after = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE input_after = GetStdHandle(STD_INPUT_HANDLE);
  OsHandle score = OpenOrFail(Path("SCORES.SC"), OsOpenMode::kCreate);
  bool value_taken = score == reinterpret_cast<OsHandle>(gone);
  WriteStandardOutput("Runtime error 160 at 0001:00E0.\r\n");
  SystemFiles().Close(score);
  SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
  SetStdHandle(STD_INPUT_HANDLE, saved_input);
  CloseHandle(open_input);

  EXPECT_EQ(nullptr, output_after);
  EXPECT_EQ(open_input, input_after);
  EXPECT_TRUE(value_taken) << "the file did not get the freed value, so the "
                              "write-through was not tried";
  EXPECT_EQ("", ReadAll(Path("SCORES.SC")));
}

TEST(Win32Device, NulIsADevice) {
  OsOpened opened = SystemFiles().Open("NUL", OsOpenMode::kReadWrite);
  ASSERT_EQ(0, opened.error);
  EXPECT_TRUE(SystemFiles().Kind(opened.handle).device);
  EXPECT_EQ(3u, SystemFiles().Write(opened.handle, "abc", 3).count);
  SystemFiles().Close(opened.handle);
}

}  // namespace
}  // namespace tallymoor
