// fuzz_run.h: what the fuzzers need of a run: its end as an exception
// instead of the end of the process, and its standard output kept.
#ifndef TALLYMOOR_TESTS_FUZZ_FUZZ_RUN_H_
#define TALLYMOOR_TESTS_FUZZ_FUZZ_RUN_H_

#include <string>

namespace tallymoor {

/// Thrown where the program would end the process.
struct RunEnded {
  int status;
};

/// Everything the run wrote to standard output since it was last cleared.
std::string& CapturedOutput();

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FUZZ_FUZZ_RUN_H_
