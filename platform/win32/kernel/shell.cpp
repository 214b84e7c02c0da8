/*
 * Finds the user's documents folder and hands it out through the Win32 shell calls. HomeFolder
 * takes $HOME or the account's home from the password database, and DocumentsFromUserDirs reads
 * XDG_DOCUMENTS_DIR from user-dirs.dirs relative to it. DocumentsFolder prefers that value, else
 * home plus "/Documents". SHGetFolderLocation checks that the result exists as a folder and wraps
 * its UTF-16 path in a heap item list. SHGetPathFromIDListW copies that path out, and ILFree
 * deletes the list.
 */
#include "platform/win32/kernel/shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "codec/utf.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/file.h"

// A list exists only as a heap object made by SHGetFolderLocation and deleted by ILFree.
struct _ITEMIDLIST {
  std::u16string path;
};

namespace {

// $HOME, else the account's home: a report sent from a bare environment (a service, a daemon's
// crash) still finds its data folder. Empty when neither is an absolute path.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // getpwuid_r fails (ERANGE) when the account's strings exceed this buffer, and the function then
  // returns empty.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/')
    return result->pw_dir;
  return "";
}

// The value of XDG_DOCUMENTS_DIR as user-dirs.dirs writes it: "$HOME/Some Folder" or "/abs".
std::string DocumentsFromUserDirs(const std::string& home) {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string file = configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
  std::string found;
  for (const std::string& line : bp::kernel::ReadSmallFilePieces(file + "/user-dirs.dirs", '\n')) {
    size_t start = line.find_first_not_of(" \t");
    // The 18 is the length of "XDG_DOCUMENTS_DIR=". Leading blanks are skipped; comment lines and
    // other keys are passed over.
    if (start == std::string::npos || line.compare(start, 18, "XDG_DOCUMENTS_DIR=") != 0) continue;
    std::string value = line.substr(start + 18);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    // Only a quoted value counts: "\"$HOME/Docs\"" becomes $HOME/Docs; an unquoted value skips the
    // line.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    // With home "/home/u", "$HOME/Docs" gives "/home/u/Docs" and a bare "$HOME" gives "/home/u".
    // "$HOMEX" matches neither branch and is ignored.
    if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/')) {
      found = home + unescaped.substr(5);
    } else if (!unescaped.empty() && unescaped[0] == '/') {
      found = unescaped;
    }
    // The last assignment wins, as when the file is sourced by a shell.
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  // Trailing slashes were trimmed above ("/a/b//" becomes "/a/b"), but a lone "/" stays.
  return found;
}

}  // namespace

namespace bp::kernel {

std::string DocumentsFolder() {
  std::string home = HomeFolder();
  std::string documents = DocumentsFromUserDirs(home);
  // The user-dirs value is taken even if the folder is missing; SHGetFolderLocation checks
  // existence.
  if (!documents.empty()) return documents;
  return home.empty() ? "" : home + "/Documents";
}

}  // namespace bp::kernel

HRESULT SHGetFolderLocation(HWND, int folder, HANDLE, DWORD, PIDLIST_ABSOLUTE* pidl) {
  if (pidl == nullptr) return E_INVALIDARG;
  *pidl = nullptr;
  if (folder != CSIDL_PERSONAL) return E_INVALIDARG;
  std::string documents = bp::kernel::DocumentsFolder();
  struct stat st {};
  // A Win32 error code becomes an HRESULT by OR-ing it into 0x80070000.
  if (documents.empty() || ::stat(documents.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return static_cast<HRESULT>(0x80070000 | ERROR_FILE_NOT_FOUND);
  *pidl = new (std::nothrow) _ITEMIDLIST{bp::codec::ToUtf16(documents)};
  // The nothrow new yields null when out of memory, leaving *pidl null.
  return *pidl != nullptr ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
  if (pidl == nullptr || path == nullptr) return FALSE;
  // Size counts UTF-16 units, so with the terminator at most 259 units fit in MAX_PATH (260).
  // Longer paths fail with an empty string written.
  if (pidl->path.size() + 1 > MAX_PATH) {
    path[0] = 0;
    return FALSE;
  }
  std::copy_n(pidl->path.c_str(), pidl->path.size() + 1, path);
  return TRUE;
}

// Deleting null does nothing, so a failed SHGetFolderLocation result may be passed here.
void ILFree(PIDLIST_ABSOLUTE pidl) { delete pidl; }
