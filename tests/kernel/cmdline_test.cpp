/*
 * Tests the kernel layer's command line. GetCommandLineW must split back into the process's own
 * arguments, CommandLineToArgvW must follow the platform's quoting rules, and an empty line must
 * give the program path. Argument sets that need quoting are checked by starting this test program
 * again through RunSelf and running IsTheProcessArgv inside that run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/utf.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/kernel/child_process.h"

namespace {

// Copies the split into owned strings. It checks that the array ends in a null entry and that
// LocalFree returns null; a null array gives an empty vector.
std::vector<std::u16string> Split(LPCWSTR line) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(line, &argc);
  std::vector<std::u16string> args;
  if (argv == nullptr) return args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);
  return args;
}

// Every argument the process was given comes back whole. ctest passes a filter; the test below
// runs this one again with arguments that need quoting.
TEST(KernelCommandLine, IsTheProcessArgv) {
  std::vector<std::u16string> given;
  for (const std::string& arg : bp::kernel::ReadSmallFilePieces("/proc/self/cmdline", '\0'))
    given.push_back(bp::codec::ToUtf16(arg));
  ASSERT_FALSE(given.empty());
  EXPECT_EQ(Split(GetCommandLineW()), given);
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW());  // one stable line
}

TEST(KernelCommandLine, ArgumentsComeBackUnchanged) {
  const std::vector<std::vector<std::string>> cases = {
      {"/usr/bin/bugpost", "/tmp/crash"},
      {"/opt/my app/bugpost", "/tmp/dumps dir/crash 1"},
      {"bugpost", ""},
      {"bugpost", "a\"b", "\\\\server\\share\\", "tail\\", "x\\\"y", "\"\"", "\t"},
      {"bugpost", "/home/\xE7\x94\xA8\xE6\x88\xB7/\xE5\xB4\xA9\xE6\xBA\x83", "-v", "last"},
      {"bugpost", "C:\\dumps\\crash"},
      {"bugpost", "bad\xFF"},  // comes back with U+FFFD in place of the byte
  };
  // Each set becomes the whole argv of a fresh run of this program, which then checks that
  // GetCommandLineW splits back into it; args.back() names the failing case.
  for (const auto& args : cases)
    EXPECT_TRUE(bp::test::RunSelf(args, "KernelCommandLine.IsTheProcessArgv")) << args.back();
}

TEST(KernelCommandLine, SplitsByThePlatformRules) {
  struct Case {
    LPCWSTR line;
    std::vector<std::u16string> args;
  };
  const Case cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" arg", {u"C:\\Program Files\\x.exe", u"arg"}},
      {u"prog \"a b\"  c\t\td", {u"prog", u"a b", u"c", u"d"}},
      {u"prog a\\\\b a\\\\\"b c\" a\\\"b", {u"prog", u"a\\\\b", u"a\\b c", u"a\"b"}},
      {u"prog \"\" x", {u"prog", u"", u"x"}},
      {u"prog  ", {u"prog"}},
      {u"prog \"unterminated arg", {u"prog", u"unterminated arg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line), c.args) << std::string(c.line, c.line + std::u16string(c.line).size());
}

TEST(KernelCommandLine, EmptyLineGivesTheProgramPath) {
  auto args = Split(u"");
  ASSERT_EQ(args.size(), 1u);
  EXPECT_NE(args[0].find(u"kernel_cmdline_test"), std::u16string::npos);
  // A null count pointer is refused with a null result.
  EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);
}

}  // namespace
