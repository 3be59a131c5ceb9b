#include "core/TrimSetup.h"

TTrimSetup TrimSetup;
// Set by the language step at start-up; empty until then.
std::string StatusFormat;

std::string BuiltInStatusFormat() {
  return "Processing ROM %0:d of %1:d\r\n%2:s...";
}
