// manual_places.cc: the table of locations in roff.
#include "manual_places.h"

#include <span>

#include "app/dos_memory_places.h"
#include "filing/filing_places.h"
#include "textfile/line_file_places.h"

namespace tallymoor {

namespace {

const std::span<const IoPlace> kLayers[] = {
    line_file_place::kAll, filing_place::kAll, dos_memory_place::kAll};

// The location as the message shows it: "0001:0010".
std::string Location(const IoPlace& place) {
  std::string message = RuntimeErrorMessage(0, place);
  std::size_t at = message.find(" at ") + 4;
  return message.substr(at, 9);
}

}  // namespace

std::string ManualPlaceTable() {
  std::string roff;
  for (std::span<const IoPlace> layer : kLayers) {
    for (const IoPlace& place : layer) {
      roff += ".TP\n.B " + Location(place) + "\n";
      roff += std::string(place.operation) + ": " + place.file + "\n";
    }
  }
  return roff;
}

std::vector<std::string> ProgramLocations() {
  std::vector<std::string> locations;
  for (std::span<const IoPlace> layer : kLayers) {
    for (const IoPlace& place : layer) locations.push_back(Location(place));
  }
  return locations;
}

}  // namespace tallymoor
