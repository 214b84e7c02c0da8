// Reading another process: its /proc files and its memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bp::dump {

// Whole contents of a /proc file (they report size 0, so read to the end).
bool ReadProcFile(pid_t pid, const char* name, std::string& out);

// Copies up to `size` bytes from `address` in `pid`; returns how many were
// read from the start (a shorter count where an unreadable page begins).
std::size_t ReadRemote(pid_t pid, std::uint64_t address, void* buffer, std::size_t size);

// One line of /proc/PID/maps.
struct Mapping {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool readable = false;
  bool executable = false;
  std::uint64_t offset = 0;
  std::uint64_t inode = 0;
  std::string path;  // may be empty, "[stack]", "[vdso]", or end in " (deleted)"
};

std::vector<Mapping> ParseMaps(const std::string& text);

// The mapping that holds `address`, or nullptr.
const Mapping* FindMapping(const std::vector<Mapping>& maps, std::uint64_t address);

// Where the kernel placed the initial environment strings and the argument
// strings, from /proc/PID/stat; false when the kernel does not say.
bool EnvironmentBounds(const std::string& statText, std::uint64_t& start, std::uint64_t& end);
bool ArgumentBounds(const std::string& statText, std::uint64_t& start, std::uint64_t& end);

}  // namespace bp::dump
