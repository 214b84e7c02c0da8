/*
 * Finds the reports in a folder, one per NAME.dmp, and sums the sizes and times of its companion
 * files to decide whether the pair is settled. It then moves or deletes a report's files as one
 * unit. MoveReport and DeleteReport both walk kSuffixes, so the dump is handled last.
 */
#include "cli/ReportFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/win32/kernel/kernel.h"
#include "util/TextConversion.h"

namespace {

// Suffixes in the order the files go: the dump, which makes a report a report, last.
const char* const kSuffixes[] = {".pending", ".txt", ".sent", ".dmp"};

// lstat does not follow links, so a symlink or a directory under a report's name is not counted as
// one of its files.
bool StatRegular(const std::string& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// As the report is later read: refused while some process holds it open for writing.
bool OpenForWritingElsewhere(const std::string& path) {
  std::u16string wide = OemToWide(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a sharing violation, which means some holder has write access, counts as open for
  // writing; any other failure to open, such as a missing file, does not.
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(file);
  return false;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The name must be strictly longer than the suffix, so a file named just .dmp is not a report.
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<FolderReport> ScanReports(const std::string& dir, std::time_t now, int settleSeconds) {
  std::vector<FolderReport> reports;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), &::closedir);
  if (!listing) return reports;
  while (dirent* entry = ::readdir(listing.get())) {
    std::string file = entry->d_name;
    if (file[0] == '.' || !EndsWith(file, ".dmp")) continue;
    FolderReport r;
    r.name = file.substr(0, file.size() - 4);
    r.base = dir + "/" + r.name;
    struct stat dump {};
    if (!StatRegular(r.base + ".dmp", dump)) continue;
    r.written = dump.st_mtime;
    // newest becomes the later of the dump's and the text's times, so settling waits for both
    // files.
    std::time_t newest = dump.st_mtime;
    for (const char* suffix : kSuffixes) {
      struct stat st {};
      if (!StatRegular(r.base + suffix, st)) continue;
      // The .pending and .sent files are included, so the folder's size limit counts them too.
      r.bytes += static_cast<std::uint64_t>(st.st_size);
      if (std::strcmp(suffix, ".txt") == 0) {
        r.hasText = true;
        newest = std::max(newest, st.st_mtime);
      }
      if (std::strcmp(suffix, ".sent") == 0) r.hasSentMarker = true;
      if (std::strcmp(suffix, ".pending") == 0) r.hasPendingState = true;
    }
    // Example: with settleSeconds 5, newest 96 and now 100, the gap is 4 < 5, so the report is not
    // settled yet. A report without .txt is never settled.
    r.settled = r.hasText && now - newest >= settleSeconds && !OpenForWritingElsewhere(r.base + ".dmp") &&
                !OpenForWritingElsewhere(r.base + ".txt");
    reports.push_back(std::move(r));
  }
  // Equal times fall back to the name, so the order does not depend on readdir.
  std::sort(reports.begin(), reports.end(), [](const FolderReport& a, const FolderReport& b) {
    return a.written != b.written ? a.written < b.written : a.name < b.name;
  });
  return reports;
}

bool MoveReport(const std::string& dir, const FolderReport& report, const std::string& subfolder, std::string& why) {
  std::string target = dir + "/" + subfolder;
  if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot create " + target + ": " + std::strerror(errno);
    return false;
  }
  for (const char* suffix : kSuffixes) {
    std::string from = report.base + suffix, to = target + "/" + report.name + suffix;
    // Absent files are skipped, so a report with no .pending or .sent still moves.
    if (::access(from.c_str(), F_OK) != 0) continue;
    // If a file with the same name already exists in the subfolder, this fails; files moved before
    // that stay moved, and the dump stays behind.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      why = "cannot move " + from + " into " + subfolder + "/: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool DeleteReport(const FolderReport& report, std::string& why) {
  for (const char* suffix : kSuffixes) {
    std::string path = report.base + suffix;
    // ENOENT is not a failure, so optional files may be missing; the first other error stops the
    // loop and leaves the dump in place.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      why = "cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}
