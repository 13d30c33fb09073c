// manual_places.h: the manual page's table of Runtime error locations,
// made from the places the program tests, so the two cannot drift apart.
#ifndef TALLYMOOR_TESTS_MANUAL_PLACES_H_
#define TALLYMOOR_TESTS_MANUAL_PLACES_H_

#include <string>
#include <vector>

namespace tallymoor {

inline constexpr const char* kTableBegin = ".\\\" BEGIN LOCATION TABLE";
inline constexpr const char* kTableEnd = ".\\\" END LOCATION TABLE";

/// The roff lines between the two marker lines: per location, in order,
/// the operation and the file it names.
std::string ManualPlaceTable();

/// Every location the program's messages may show, as they show it
/// ("0001:0010"), in the table's order.
std::vector<std::string> ProgramLocations();

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_MANUAL_PLACES_H_
