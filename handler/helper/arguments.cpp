/*
 * Turns the helper's command line, read strictly as option/value pairs, into a HelperArguments.
 * The whole line is rejected on the first unknown option, missing value or bad number. Numbers go
 * through two whole-string helpers built on strtoull and strtoll with base 0, so 0x10 reads as 16
 * and 010 as 8. A repeated option keeps its last value.
 */
#include "handler/helper/arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bp::helper {
namespace {

// Whole-string numbers only: a truncated or garbled argument must not become a wrong pid.
bool ToUnsigned(const char* text, std::uint64_t& out) {
  // A leading '-' is refused because strtoull would otherwise wrap a negative number to a huge
  // unsigned value.
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 0);
  // errno catches out-of-range values, and a non-NUL end catches trailing junk such as 12abc.
  if (errno != 0 || *end != '\0') return false;
  out = value;
  return true;
}

bool ToSigned(const char* text, long long& out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  out = value;
  return true;
}

}  // namespace

bool ParseArguments(int argc, const char* const* argv, HelperArguments& out, std::string& why) {
  // Resetting first means options that are not given keep their defaults, including a goFd of -1.
  out = HelperArguments{};
  for (int i = 1; i < argc; i += 2) {
    std::string name = argv[i];
    if (i + 1 >= argc) {
      why = "missing value for " + name;
      return false;
    }
    const char* value = argv[i + 1];
    std::uint64_t number = 0;
    long long signedNumber = 0;
    bool ok = true;
    if (name == "--pid" || name == "--tid" || name == "--signal" || name == "--go-fd") {
      ok = ToSigned(value, signedNumber) && signedNumber > 0 && signedNumber <= 0x7fffffff;
      // For --go-fd this recomputes ok, replacing the check above so that descriptor 0 is
      // accepted.
      if (name == "--go-fd") ok = ToSigned(value, signedNumber) && signedNumber >= 0 && signedNumber <= 0x7fffffff;
      if (ok) {
        int v = static_cast<int>(signedNumber);
        if (name == "--pid") out.pid = v;
        else if (name == "--tid") out.tid = v;
        else if (name == "--signal") out.signal = v;
        else out.goFd = v;
      }
    } else if (name == "--code") {
      // The full int range is allowed because si_code values may be negative.
      ok = ToSigned(value, signedNumber) && signedNumber >= -0x80000000LL && signedNumber <= 0x7fffffff;
      if (ok) out.code = static_cast<int>(signedNumber);
    } else if (name == "--address" || name == "--context" || name == "--siginfo") {
      ok = ToUnsigned(value, number);
      if (ok) (name == "--address" ? out.address : name == "--context" ? out.context : out.siginfo) = number;
    } else if (name == "--reports-dir") {
      out.reportsDir = value;
    } else if (name == "--sender") {
      out.sender = value;
    } else if (name == "--product") {
      out.product = value;
    } else if (name == "--version") {
      out.version = value;
    } else {
      why = "unknown option " + name;
      return false;
    }
    if (!ok) {
      why = "bad value for " + name + ": " + value;
      return false;
    }
  }
  // A parsed pid, tid or signal is always positive, so 0 here means the option was never given.
  if (out.pid == 0 || out.tid == 0 || out.signal == 0 || out.reportsDir.empty()) {
    why = "--pid, --tid, --signal and --reports-dir are required";
    return false;
  }
  return true;
}

}  // namespace bp::helper
