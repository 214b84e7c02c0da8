// Includes point down only: the tree against its arrows table, and the check against a small tree
// with known faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/layering/Arrows.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file through its stream buffer; a file that cannot be opened yields an empty
// string, which ParseTable then sees as a table with no lines.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Layering, TheTreeFollowsItsTable) {
  // The source root is a macro given at build time, so the check runs against the real tree rather
  // than a copy.
  fs::path root = BUGPOST_SOURCE_DIR;
  std::string error;
  auto table = layering::ParseTable(Slurp(root / "tests/layering/arrows.txt"), &error);
  ASSERT_TRUE(table) << error;
  // The lower bound makes an empty or truncated table fail here, before Check runs against it.
  ASSERT_GT(table->lines.size(), 10u);
  // Each message becomes its own non-fatal failure, so one run reports every faulty include at
  // once.
  for (const std::string& p : layering::Check(root, *table)) ADD_FAILURE() << p;
}

class LayeringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart; removing first clears anything left by an
    // earlier run that had the same id.
    root = fs::temp_directory_path() / ("layering-" + std::to_string(::getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before Check reads
    // the file.
    std::ofstream(root / rel) << text;
  }
  fs::path root;
};

TEST_F(LayeringFixture, FlagsWhatPointsUpAndNothingElse) {
  // "low:" allows nothing from the tree; "top: mid/api.h" allows one file only; "top/deep: low" is
  // the deeper line for files under top/deep and replaces top's entries for them, which is why
  // d.cpp's second include is flagged; "any: *" allows everything.
  const char* kTable =
      "low:            # bottom\n"
      "mid: low\n"
      "top: mid/api.h\n"
      "top/deep: low\n"
      "any: *\n"
      "except top/old.cpp: mid/impl.h\n"
      "except top/gone.cpp: low\n";
  // Beyond the flagged ones, the cases show that angle includes and non-source files are not
  // checked, that includes within a line's own folder pass, that spaces around # are accepted, and
  // that build trees and hidden folders are skipped.
  struct Case {
    const char* file;
    const char* text;
    const char* flagged;  // the start of the one message expected, or null
  } kCases[] = {
      {"low/a.h", "#include <vector>\n", nullptr},
      {"low/b.cpp", "#include \"missing.h\"\n", "low/b.cpp:1: includes missing.h"},
      {"low/notes.txt", "#include \"top/t.h\"\n", nullptr},
      {"mid/api.h", "#pragma once\n#include \"low/a.h\"\n", nullptr},
      {"mid/impl.h", "  #  include \"mid/api.h\"\n", nullptr},
      {"mid/up.cpp", "#include \"top/t.h\"\n", "mid/up.cpp:1: includes top/t.h"},
      {"top/t.h", "#include \"mid/api.h\"\n", nullptr},
      {"top/peek.cpp", "#include \"mid/impl.h\"\n", "top/peek.cpp:1: includes mid/impl.h"},
      {"top/old.cpp", "#include \"mid/impl.h\"\n", nullptr},
      {"top/gone.cpp", "// its exception is stale\n", "except top/gone.cpp: low"},
      {"top/deep/d.cpp", "#include \"low/a.h\"\n#include \"mid/api.h\"\n", "top/deep/d.cpp:2: includes mid/api.h"},
      {"any/x.cpp", "#include \"top/t.h\"\n", nullptr},
      {"stray/s.cpp", "\n", "stray/s.cpp: under no line"},
      {"build/CMakeCache.txt", "", nullptr},
      {"build/gen.cpp", "#include \"top/t.h\"\n", nullptr},
      {".hidden/h.cpp", "#include \"top/t.h\"\n", nullptr},
  };
  for (const Case& c : kCases) Write(c.file, c.text);
  std::string error;
  auto table = layering::ParseTable(kTable, &error);
  ASSERT_TRUE(table) << error;
  std::vector<std::string> problems = layering::Check(root, *table);
  // Each flagged case must match exactly one message by prefix, so a duplicate message fails as
  // surely as a missing one.
  for (const Case& c : kCases) {
    if (!c.flagged) continue;
    int n = 0;
    // The bool from starts_with adds 0 or 1.
    for (const std::string& p : problems) n += p.starts_with(c.flagged);
    EXPECT_EQ(n, 1) << c.file;
  }
  int expected = 0;
  for (const Case& c : kCases) expected += c.flagged != nullptr;
  // The total must equal the number of flagged cases, so any message beyond them fails the test.
  EXPECT_EQ(problems.size(), static_cast<std::size_t>(expected)) << ::testing::PrintToString(problems);
}

TEST(LayeringTable, RefusesMalformedLines) {
  // In order: no colon, a left side of two words, a left side given twice, and an except with no
  // file; each must be refused and must set a non-empty error.
  const char* kBad[] = {"no colon here\n", "two words: x\n", "a: b\na: c\n", "except: x\n"};
  for (const char* text : kBad) {
    std::string error;
    EXPECT_FALSE(layering::ParseTable(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  // Comment lines, blank lines and trailing # comments are dropped, and except lines go to
  // exceptions rather than lines.
  auto t = layering::ParseTable("# note\n\na: b c # why\nexcept a/x.cpp: d\n", &error);
  ASSERT_TRUE(t) << error;
  ASSERT_EQ(t->lines.size(), 1u);
  EXPECT_EQ(t->lines[0].left, "a");
  EXPECT_EQ(t->lines[0].entries, (std::vector<std::string>{"b", "c"}));
  ASSERT_EQ(t->exceptions.size(), 1u);
  EXPECT_EQ(t->exceptions[0].left, "a/x.cpp");
}

}  // namespace
