// start_test.cc: the DOS start-up code's end should DosStart ever return,
// under DOSBox: RETURNS.COM is start.S with a DosStart that returns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dosbox_batch.h"
#include "platform/dos_error.h"
#include "run_program.h"

namespace tallymoor::dos_test {
namespace {

// 255 would tell a batch file that everything was filed.
TEST(DosStart, AReturnOfDosStartEndsAsAFailure) {
  DriveC drive("tallymoor-start");
  std::filesystem::copy_file(DosBuildFile("RETURNS.COM"),
                             drive / "RETURNS.COM");
  std::vector<std::string> lines = {"@ECHO OFF", "C:\\RETURNS.COM"};
  for (const std::string& line : StatusLines("C:\\ST.TXT"))
    lines.push_back(line);
  lines.push_back("EXIT");
  WriteBytes(drive / "START.BAT", BatchBytes(lines));
  ASSERT_EQ("", DosboxRun(drive.path(), "START.BAT").Wait(90));
  EXPECT_EQ(dos_error::kGeneralFailure, ReadStatus(drive / "ST.TXT"));
}

}  // namespace
}  // namespace tallymoor::dos_test
