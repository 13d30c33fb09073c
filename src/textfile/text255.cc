// text255.cc: operations on bounded texts.
#include "textfile/text255.h"

namespace tallymoor {

Text255 UpperCased(const Text255& text) {
  Text255 upper;
  for (char c : text.View()) {
    upper.Append(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return upper;
}

}  // namespace tallymoor
