/*
 * Builds the plain-text crash report: a header with product, time, system, signal and fault
 * address, then any notes, each thread's backtrace and the module list. Signal numbers and codes
 * are named with glibc's sigabbrev_np and sigdescr_np and a local table of si_code meanings. The
 * kernel and distribution lines come from uname and os-release. All formatting happens in
 * ComposeTextReport; the other functions supply its inputs.
 */
#include "handler/helper/text_report.h"

#include <signal.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bp::helper {
namespace {

std::string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string IsoTime(std::time_t when) {
  struct tm utc;
  gmtime_r(&when, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Faults the CPU reports carry an address worth reading; a sent signal's si_addr field is not one.
bool HasFaultAddress(int signal, int code) {
  // Codes for sent signals (SI_USER, SI_TKILL, SI_QUEUE) are zero or negative, while codes the
  // kernel sets for a fault are positive.
  return code > 0 && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
                      signal == SIGTRAP);
}

}  // namespace

std::string SignalName(int signal) {
  // sigabbrev_np gives the name without its SIG prefix (SEGV, for example), or null for a number
  // it does not know.
  if (const char* abbrev = sigabbrev_np(signal)) return std::string("SIG") + abbrev;
  return "signal " + std::to_string(signal);
}

std::string SignalCodeName(int signal, int code) {
  struct Entry {
    int signal;
    int code;
    const char* text;
  };
  // Fault codes of different signals share values, so the signal column tells them apart; entries
  // with signal 0 match any signal.
  static const Entry kTable[] = {
      {0, SI_USER, "SI_USER (sent by kill)"},
      {0, SI_TKILL, "SI_TKILL (sent by tkill or raise)"},
      {0, SI_QUEUE, "SI_QUEUE (sent by sigqueue)"},
      {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR (address not mapped)"},
      {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR (access not permitted)"},
      {SIGBUS, BUS_ADRALN, "BUS_ADRALN (misaligned address)"},
      {SIGBUS, BUS_ADRERR, "BUS_ADRERR (no such physical address)"},
      {SIGBUS, BUS_OBJERR, "BUS_OBJERR (object-specific hardware error)"},
      {SIGFPE, FPE_INTDIV, "FPE_INTDIV (integer divide by zero)"},
      {SIGFPE, FPE_INTOVF, "FPE_INTOVF (integer overflow)"},
      {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV (floating-point divide by zero)"},
      {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF (floating-point overflow)"},
      {SIGFPE, FPE_FLTUND, "FPE_FLTUND (floating-point underflow)"},
      {SIGFPE, FPE_FLTRES, "FPE_FLTRES (floating-point inexact result)"},
      {SIGFPE, FPE_FLTINV, "FPE_FLTINV (invalid floating-point operation)"},
      {SIGILL, ILL_ILLOPC, "ILL_ILLOPC (illegal opcode)"},
      {SIGILL, ILL_ILLOPN, "ILL_ILLOPN (illegal operand)"},
      {SIGILL, ILL_PRVOPC, "ILL_PRVOPC (privileged opcode)"},
      {SIGTRAP, TRAP_BRKPT, "TRAP_BRKPT (breakpoint)"},
      {SIGTRAP, TRAP_TRACE, "TRAP_TRACE (trace trap)"},
      {0, SI_KERNEL, "SI_KERNEL (sent by the kernel)"},
  };
  // The first match wins. SIGSEGV with SEGV_ACCERR finds its own entry, while a code listed only
  // under other signals falls through to "si_code N".
  for (const Entry& e : kTable)
    if (e.code == code && (e.signal == 0 || e.signal == signal)) return e.text;
  return "si_code " + std::to_string(code);
}

std::string KernelDescription() {
  struct utsname u;
  if (uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

std::string DistributionFromOsRelease(const std::string& osRelease) {
  std::istringstream lines(osRelease);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind from position 0 is a prefix test, so only PRETTY_NAME lines are read.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    // Strips one pair of matching quotes, so PRETTY_NAME="Example OS 1" gives Example OS 1; an
    // empty value moves on to later lines.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!value.empty()) return value;
  }
  return "unknown";
}

std::string DistributionName() {
  // The first file that opens decides the result; if it has no PRETTY_NAME, the answer is unknown
  // and the second file is not tried.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    return DistributionFromOsRelease(text.str());
  }
  return "unknown";
}

std::string ComposeTextReport(const TextReportInput& in) {
  std::ostringstream out;
  out << "Product: " << in.product << "\n";
  out << "Version: " << in.version << "\n";
  out << "Time: " << IsoTime(in.when) << "\n";
  out << "Kernel: " << in.kernel << "\n";
  out << "Distribution: " << in.distribution << "\n";
  out << "Process: " << in.pid << "\n";
  out << "Crashed thread: " << in.crashTid << "\n";
  out << "Signal: " << in.signal << " " << SignalName(in.signal);
  if (const char* description = sigdescr_np(in.signal)) out << " (" << description << ")";
  out << ", " << SignalCodeName(in.signal, in.code) << "\n";
  out << "Fault address: " << Hex(in.faultAddress);
  // A SIGSEGV sent with kill carries SI_USER, so its address is marked as not being a fault
  // address.
  if (!HasFaultAddress(in.signal, in.code)) out << " (not a fault address: the signal was sent)";
  out << "\n";
  for (const std::string& note : in.notes) out << "Note: " << note << "\n";

  // The crashing thread first, the others in the order the process lists them.
  std::vector<const ThreadBacktrace*> order;
  // Two passes put the crashing thread first without reordering the others.
  for (const ThreadBacktrace& t : in.threads)
    if (t.tid == in.crashTid) order.push_back(&t);
  for (const ThreadBacktrace& t : in.threads)
    if (t.tid != in.crashTid) order.push_back(&t);
  for (const ThreadBacktrace* t : order) {
    bool crashed = t->tid == in.crashTid;
    out << "\nThread " << t->tid << (crashed ? " (crashed)" : "") << ":\n";
    // Frames before the crash pc belong to the crash handler and are skipped, so numbering
    // restarts at 0 at the crash frame.
    size_t first = crashed ? FirstCrashFrame(t->frames, in.crashPc) : 0;
    for (size_t i = first; i < t->frames.size(); ++i)
      out << "  #" << (i - first) << "  " << DescribeFrame(t->frames[i]) << "\n";
    // The reason unwinding stopped is printed after whatever frames were found.
    if (!t->error.empty()) out << "  (unwinding stopped: " << t->error << ")\n";
  }

  if (!in.modules.empty()) {
    out << "\nModules:\n";
    for (const ModuleEntry& m : in.modules) {
      out << "  " << Hex(m.start) << "-" << Hex(m.end) << "  " << m.path << "  build id "
          << (m.buildId.empty() ? "none" : m.buildId) << "\n";
    }
  }
  return out.str();
}

}  // namespace bp::helper
