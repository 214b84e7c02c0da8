/*
 * Checks a source tree against a layering table. Each line names a folder or file on the left and,
 * on the right, what it may include; "except FILE:" lines grant one file more. ParseTable reads
 * the table text. Check walks every source file and finds the longest left side it falls under. It
 * then tests each quoted include, written from the root, against that line, its own left side and
 * the exceptions. Exception entries that no include uses any longer are reported too.
 */
#include "tests/layering/Arrows.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace layering {
namespace {

namespace fs = std::filesystem;

// Prefix match on whole path segments: "a/b" is under "a" and under "a/b", but "a/bc" is not under
// "a/b".
bool Under(const std::string& path, const std::string& prefix) {
  return path == prefix || (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                            path[prefix.size()] == '/');
}

bool IsSource(const fs::path& p) {
  static const std::set<std::string> kExtensions{".h", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc"};
  return kExtensions.count(p.extension().string()) != 0;
}

std::vector<std::string> SourceFiles(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      // Hidden folders, and build folders told by a CMakeCache.txt, are not descended into.
      if (p.filename().string().starts_with(".") || fs::exists(p / "CMakeCache.txt")) it.disable_recursion_pending();
      continue;
    }
    // Paths are kept relative to the root with forward slashes, as table entries and includes are
    // written; sorting keeps the report order stable.
    if (it->is_regular_file() && IsSource(p)) files.push_back(fs::relative(p, root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The longest matching left side wins, so a line for "a/b" governs its files over a line for "a";
// the result is null when none matches.
const Line* Governing(const std::vector<Line>& lines, const std::string& file) {
  const Line* best = nullptr;
  for (const Line& l : lines)
    if (Under(file, l.left) && (!best || l.left.size() > best->left.size())) best = &l;
  return best;
}

}  // namespace

std::optional<Table> ParseTable(const std::string& text, std::string* error) {
  Table t;
  std::set<std::string> lefts;
  std::istringstream in(text);
  std::string raw;
  for (int n = 1; std::getline(in, raw); ++n) {
    std::string s = raw.substr(0, raw.find('#'));
    if (s.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::size_t colon = s.find(':');
    std::istringstream left(s.substr(0, colon));
    std::vector<std::string> words;
    for (std::string w; left >> w;) words.push_back(w);
    bool except = words.size() == 2 && words[0] == "except";
    // A valid line has a colon and either exactly one word other than "except" before it, or
    // "except" plus one file name; anything else stops parsing with an error naming the line.
    if (colon == std::string::npos || !((words.size() == 1 && words[0] != "except") || except)) {
      *error = "line " + std::to_string(n) + ": want 'LEFT: ENTRY...' or 'except FILE: ENTRY...'";
      return std::nullopt;
    }
    Line line{words.back(), {}};
    std::istringstream right(s.substr(colon + 1));
    for (std::string w; right >> w;) line.entries.push_back(w);
    // Ordinary lines must have distinct left sides, while exception lines may repeat a file.
    if (!except && !lefts.insert(line.left).second) {
      *error = "line " + std::to_string(n) + ": '" + line.left + "' has a line already";
      return std::nullopt;
    }
    (except ? t.exceptions : t.lines).push_back(std::move(line));
  }
  return t;
}

std::vector<std::string> Check(const fs::path& root, const Table& table) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> problems;
  std::set<std::pair<std::string, std::string>> usedExceptions;
  for (const std::string& file : SourceFiles(root)) {
    const Line* line = Governing(table.lines, file);
    if (!line) {
      problems.push_back(file + ": under no line of the table");
      continue;
    }
    // A right side of just "*" allows any include.
    bool anything = line->entries.size() == 1 && line->entries[0] == "*";
    std::ifstream in(root / file);
    std::string text;
    std::smatch m;
    for (int n = 1; std::getline(in, text); ++n) {
      if (!std::regex_search(text, m, kInclude)) continue;
      std::string inc = m[1];
      std::string where = file + ":" + std::to_string(n) + ": includes " + inc;
      if (!fs::is_regular_file(root / inc)) {
        problems.push_back(where + ", which is no file of the tree (includes are written from the root)");
        continue;
      }
      if (anything || Under(inc, line->left)) continue;
      if (std::any_of(line->entries.begin(), line->entries.end(), [&](const std::string& e) { return Under(inc, e); }))
        continue;
      bool excepted = false;
      // Every matching exception entry is marked used, with no early exit, so one include can keep
      // several entries from being reported as unused.
      for (const Line& e : table.exceptions)
        if (e.left == file)
          for (const std::string& allowed : e.entries)
            if (Under(inc, allowed)) {
              usedExceptions.insert({file, allowed});
              excepted = true;
            }
      if (!excepted) problems.push_back(where + ", which '" + line->left + "' may not include");
    }
  }
  for (const Line& e : table.exceptions)
    for (const std::string& allowed : e.entries)
      if (!usedExceptions.count({e.left, allowed}))
        problems.push_back("except " + e.left + ": " + allowed + " is included no more; remove it from the table");
  return problems;
}

}  // namespace layering
