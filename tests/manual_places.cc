// manual_places.cc: the table of locations in roff.
#include "manual_places.h"

#include <span>

#include "app/dos_memory_places.h"
#include "filing/filing_places.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

// The location as the message shows it: "0001:0010".
std::string Location(const IoPlace& place) {
  std::string message = RuntimeErrorMessage(0, place);
  std::size_t at = message.find(" at ") + 4;
  return message.substr(at, 9);
}

}  // namespace

std::string ManualPlaceTable() {
  std::string roff;
  for (std::span<const IoPlace> layer :
       {std::span<const IoPlace>(line_file_place::kAll),
        std::span<const IoPlace>(filing_place::kAll),
        std::span<const IoPlace>(dos_memory_place::kAll)}) {
    for (const IoPlace& place : layer) {
      roff += ".TP\n.B " + Location(place) + "\n";
      roff += std::string(place.operation) + ": " + place.file + "\n";
    }
  }
  return roff;
}

}  // namespace tallymoor
