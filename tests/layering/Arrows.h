// The arrows table (tests/layering/arrows.txt) and the check of a source tree against it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace layering {

struct Line {
  std::string left;                  // a folder or a file, root-relative
  std::vector<std::string> entries;  // what its files may include; {"*"} for anything
};

struct Table {
  std::vector<Line> lines;
  std::vector<Line> exceptions;  // left: one file; entries: includes it may still make
};

// Null with *error set when a line is malformed or a left side repeats.
std::optional<Table> ParseTable(const std::string& text, std::string* error);

// One message per include that the table does not allow, per source file under no line, per
// quoted include that names no file of the tree, and per exception nothing uses any more.
// Folders holding CMakeCache.txt (build trees) and hidden folders are skipped.
std::vector<std::string> Check(const std::filesystem::path& root, const Table& table);

}  // namespace layering
