/*
 * Tests the kernel layer's file calls on real files in a TempFolder: GetFileAttributesW,
 * CreateDirectoryW and CreateFileW for reading. Paths go in as UTF-16, made from UTF-8 by Wide.
 * Opening is refused for anything but an existing regular file. It is also refused for a file that
 * another process, started with HeldChild, holds open for writing. That case is told by read
 * leases, so it is skipped where LeasesWork finds none.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "codec/utf.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/kernel/child_process.h"

namespace {

std::u16string Wide(const std::string& utf8) { return bp::codec::ToUtf16(utf8); }

HANDLE OpenForReading(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// The temporary ofstream writes and closes at the end of the statement, so the file is complete
// before the test opens it.
void Touch(const std::string& path) { std::ofstream(path) << "report"; }

TEST(KernelFile, AttributesTellFolderFileAndNothing) {
  bp::test::TempFolder dir;
  Touch(dir.Path() + "/file");
  EXPECT_EQ(GetFileAttributesW(Wide(dir.Path()).c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  DWORD file = GetFileAttributesW(Wide(dir.Path() + "/file").c_str());
  ASSERT_NE(file, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(file & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesW(Wide(dir.Path() + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u""), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
}

TEST(KernelFile, CreateDirectoryMakesOneLevelOnly) {
  bp::test::TempFolder dir;
  std::u16string made = Wide(dir.Path() + "/\u6587\u4EF6");
  EXPECT_TRUE(CreateDirectoryW(made.c_str(), nullptr));
  struct stat st {};
  ASSERT_EQ(::stat((dir.Path() + "/\u6587\u4EF6").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(CreateDirectoryW(made.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Parents are not made: a missing middle folder gives ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryW(Wide(dir.Path() + "/a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(KernelFile, OpensExistingRegularFileForReading) {
  bp::test::TempFolder dir;
  std::string path = dir.Path() + "/crash \u5D29\u6E83.dmp";
  Touch(path);
  HANDLE file = OpenForReading(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
}

TEST(KernelFile, RefusesWhatIsNotAReadableRegularFile) {
  bp::test::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir.Path() + "/fifo").c_str(), 0600), 0);
  ::mkdir((dir.Path() + "/folder").c_str(), 0700);
  // Opening a FIFO with no writer for reading would wait for a writer, so refusing it is checked
  // next to a missing path and a folder.
  for (const char* name : {"/missing", "/folder", "/fifo"}) {  // a FIFO must not block us
    EXPECT_EQ(OpenForReading(dir.Path() + name), INVALID_HANDLE_VALUE) << name;
  }
  // A path holding a lone surrogate must fail as well.
  const WCHAR lone[] = {u'/', 0xD800, 0};
  EXPECT_EQ(OpenForReading(""), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(lone, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(KernelFile, FileHeldOpenForWritingByAnotherProcessIsRefused) {
  bp::test::TempFolder dir;
  if (!bp::test::LeasesWork(dir.Path())) GTEST_SKIP() << "no read leases on this file system";
  std::string path = dir.Path() + "/crash.txt";
  Touch(path);
  {
    // The child opens the file for writing and stays alive until this scope ends, so the parent's
    // open meets a live writer.
    bp::test::HeldChild writer([&] { return ::open(path.c_str(), O_WRONLY) >= 0; });
    ASSERT_TRUE(writer.Ready());
    SetLastError(0);
    EXPECT_EQ(OpenForReading(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  // Once the writer is gone the file opens.
  HANDLE file = OpenForReading(path);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // A reader elsewhere does not stand in the way.
  bp::test::HeldChild reader([&] { return ::open(path.c_str(), O_RDONLY) >= 0; });
  ASSERT_TRUE(reader.Ready());
  file = OpenForReading(path);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

}  // namespace
