// Files and folders. Paths are wide text, encoded as UTF-8 for the Linux file system and
// taken verbatim: a backslash is an ordinary file-name character here. Any thread; the calls
// block only as long as the file system does (opening never waits for a FIFO's writer).
#pragma once
#include <string>
#include <vector>

#include "platform/win32/types.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// INVALID_FILE_ATTRIBUTES when nothing stands at the path.
DWORD GetFileAttributesW(LPCWSTR path);
// Creates one folder, not its parents. FALSE with ERROR_ALREADY_EXISTS when something is there.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);

// Opens an existing regular file, sharing it for reading only: the program only ever asks
// whether it can read a report, so the access, creation and sharing arguments are not looked
// at and the handle is good for CloseHandle alone. A file that some process holds open for
// writing is refused with ERROR_SHARING_VIOLATION; a read lease tells, and where the file
// system or our rights allow no lease the file is opened plainly. INVALID_HANDLE_VALUE on
// failure.
HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

namespace bp::kernel {
// The pieces of a small file (a settings or /proc file), each ended by `end`; a last piece without
// it still counts. Plain reads: the windowless sender runs no stream library. Empty when the file
// cannot be opened or read.
std::vector<std::string> ReadSmallFilePieces(const std::string& path, char end);
}  // namespace bp::kernel
