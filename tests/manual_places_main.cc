// manual_places_main.cc: prints the manual page's table of locations, for
// scripts/update-manual.sh.
#include <iostream>

#include "manual_places.h"

int main() { std::cout << tallymoor::ManualPlaceTable(); }
