// The ELF files mapped into a process, and their build ids.
#pragma once

#include <sys/types.h>

#include <vector>

#include "handler/dump/proc_files.h"
#include "handler/dump/snapshot.h"

namespace bp::dump {

// One module per ELF image: a file mapping at offset 0 that starts with the
// ELF magic, extended by the following mappings of the same file.
std::vector<ModuleSnapshot> CollectModules(pid_t pid, const std::vector<Mapping>& maps);

// The NT_GNU_BUILD_ID descriptor among ELF notes laid out in `notes`.
std::vector<std::uint8_t> FindBuildIdNote(const std::uint8_t* notes, std::size_t size);

}  // namespace bp::dump
