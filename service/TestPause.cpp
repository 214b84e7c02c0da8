/*
 * Stops the process at a named step when the environment variable asks for it.
 */
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "service/ReportStore.h"

void TestPausePoint(const char* step) {
  // Read once, on the first call.
  static const char* const wanted = std::getenv("BUGPOST_SERVICE_TEST_PAUSE");
  if (wanted && std::strcmp(wanted, step) == 0) std::raise(SIGSTOP);
}
