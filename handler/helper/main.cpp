// bugpost-dump: started by the crash handler inside a crashed product. Freezes the product, writes
// BASE.dmp and BASE.txt, lets the product die of its own signal and starts the sender with BASE.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "handler/helper/arguments.h"
#include "handler/helper/backtrace.h"
#include "handler/helper/detached_start.h"
#include "handler/dump/snapshot.h"
#include "handler/helper/report_files.h"
#include "handler/helper/text_report.h"
#include "handler/helper/watchdog.h"

namespace {

using namespace bp::helper;

// The crashed product waits 10 s for us; finish well inside that.
constexpr unsigned kWatchdogSeconds = 8;

void Complain(const std::string& what) { std::fprintf(stderr, "bugpost-dump: %s\n", what.c_str()); }

// The handler writes one byte once it has let us trace it; a handler that died leaves EOF.
void WaitForGo(int fd) {
  if (fd < 0) return;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) > 0) {
    char byte;
    (void)!read(fd, &byte, 1);
  }
  close(fd);
}

std::uint64_t CrashPc(const bp::dump::ProcessSnapshot& snapshot) {
  for (const auto& t : snapshot.threads) {
    if (t.tid != snapshot.crashTid || !t.fromSignalContext) continue;
#if defined(__x86_64__)
    return t.regs.rip;
#elif defined(__aarch64__)
    return t.regs.pc;
#endif
  }
  return 0;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xf]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  HelperArguments args;
  std::string why;
  if (!ParseArguments(argc, argv, args, why)) {
    Complain(why);
    return 2;
  }
  WaitForGo(args.goFd);

  TextReportInput text;
  text.product = args.product;
  text.version = args.version;
  text.when = std::time(nullptr);
  text.kernel = KernelDescription();
  text.distribution = DistributionName();
  text.pid = args.pid;
  text.crashTid = args.tid;
  text.signal = args.signal;
  text.code = args.code;
  text.faultAddress = args.address;

  ReportFiles files;
  if (!EnsureFolder(args.reportsDir, why) || !files.Claim(args.reportsDir, args.product, text.when, args.pid, why)) {
    Complain(why);
    return 1;
  }
  // If anything below hangs, a report with what the handler told us still lands.
  {
    TextReportInput fallback = text;
    fallback.notes.push_back("the dump helper ran out of time; this report holds only what the crash handler passed");
    ArmWatchdog(kWatchdogSeconds, files.Base(), ComposeTextReport(fallback));
  }

  bp::dump::CrashRequest request;
  request.pid = args.pid;
  request.crashTid = args.tid;
  request.signal = args.signal;
  request.contextAddress = args.context;
  request.siginfoAddress = args.siginfo;
  bp::dump::ProcessSnapshot snapshot;
  bool captured = bp::dump::CaptureProcess(request, snapshot, why);
  if (!captured) {
    text.notes.push_back("the process could not be captured: " + why);
  } else {
    ProcessBacktrace backtrace;
    if (UnwindStoppedProcess(args.pid, backtrace, why)) {
      text.threads = std::move(backtrace.threads);
      text.modules = std::move(backtrace.modules);
    } else {
      text.notes.push_back("no backtraces: " + why);
    }
    text.crashPc = CrashPc(snapshot);
    if (snapshot.faultAddress != 0) text.faultAddress = snapshot.faultAddress;
    // The snapshot read every module's build id from memory; elfutils knows it only for files it
    // opened, so its list is the fallback.
    if (!snapshot.modules.empty()) {
      text.modules.clear();
      for (const auto& m : snapshot.modules)
        text.modules.push_back(ModuleEntry{m.path, m.base, m.base + m.size, HexBytes(m.buildId)});
    }
  }
  // From here on nothing needs the live process: let it go and die.
  bp::dump::ReleaseProcess(snapshot);

  bool dumped = false;
  if (captured) {
    if (!bp::dump::WriteMinidump(snapshot, files.DumpFd(), why)) {
      text.notes.push_back("no minidump: " + why);
    } else if (!files.CommitDump(why)) {
      text.notes.push_back("no minidump: " + why);
    } else {
      dumped = true;
    }
  }
  DisarmWatchdog();
  if (!files.CommitText(ComposeTextReport(text), why)) {
    Complain(why);
    return 1;
  }
  // The sender takes a report as both files; a text report alone stays on disk for the user.
  if (!dumped) {
    Complain("wrote " + files.Base() + ".txt only");
    return 1;
  }
  if (!args.sender.empty() && !StartDetached(args.sender, {files.Base()}, why)) {
    Complain(why);
    return 1;
  }
  return 0;
}
