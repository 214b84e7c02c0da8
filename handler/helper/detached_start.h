// Starting a program that must outlive us and the crashed product: its own session, standard
// streams on /dev/null, no inherited descriptors, never waited for.
#pragma once

#include <string>
#include <vector>

namespace bp::helper {

// argv[0] is `program`; true once the program is running (exec succeeded).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& why);

}  // namespace bp::helper
