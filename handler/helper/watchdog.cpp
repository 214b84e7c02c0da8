#include "handler/helper/watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

namespace bp::helper {
namespace {

// Prepared before arming: the alarm handler may only use what exists already.
std::string gTemp, gFinal, gText, gDumpTemp;

void OnAlarm(int) {
  int fd = open(gTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    const char* p = gText.data();
    size_t left = gText.size();
    while (left > 0) {
      ssize_t n = write(fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    close(fd);
    if (left == 0) rename(gTemp.c_str(), gFinal.c_str());
    else unlink(gTemp.c_str());
  }
  // A half minidump never reaches its final name.
  unlink(gDumpTemp.c_str());
  _exit(1);
}

}  // namespace

void ArmWatchdog(unsigned seconds, const std::string& base, const std::string& fallbackText) {
  gTemp = base + ".txt.part";
  gFinal = base + ".txt";
  gText = fallbackText;
  gDumpTemp = base + ".dmp.part";
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnAlarm;
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

void DisarmWatchdog() { alarm(0); }

}  // namespace bp::helper
