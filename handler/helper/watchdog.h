// A last resort for a helper that hangs (a process that cannot be stopped, a stuck read): after
// the given time, write the prepared text report in place of the full one and exit, so the
// product's handler stops waiting and a report still exists.
#pragma once

#include <string>

namespace bp::helper {

void ArmWatchdog(unsigned seconds, const std::string& base, const std::string& fallbackText);
void DisarmWatchdog();

}  // namespace bp::helper
