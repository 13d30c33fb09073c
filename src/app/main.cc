// main.cc: the program tallymoor.
#include "app/entry.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  tallymoor::CatchUserBreak();
  tallymoor::EndRun(tallymoor::RunEntry(tallymoor::CommandArguments(argc, argv),
                                        tallymoor::EnvironmentEntries()));
}
