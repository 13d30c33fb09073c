// end_process.cc: the end of the process, where the C++ library ends it.
#include <cstdlib>

#include "platform/process.h"

namespace tallymoor {

void EndProcess(int status) { std::exit(status); }

}  // namespace tallymoor
