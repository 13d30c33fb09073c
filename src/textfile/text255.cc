// text255.cc: operations on bounded texts.
#include "textfile/text255.h"

#include "platform/ascii.h"

namespace tallymoor {

Text255 UpperCased(const Text255& text) {
  Text255 upper;
  for (char c : text.View()) {
    upper.Append(AsciiUpper(c));
  }
  return upper;
}

}  // namespace tallymoor
