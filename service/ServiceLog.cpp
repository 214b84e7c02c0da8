/*
 * Hands each line to the sink when one is set; otherwise prints it to stderr after a UTC stamp and
 * the service name.
 */
#include "service/ServiceLog.h"

#include <cstdio>
#include <ctime>

void WriteLogLine(const std::function<void(const std::string&)>& sink, const std::string& line) {
  if (sink) {
    sink(line);
    return;
  }
  std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::fprintf(stderr, "%s bugpost-service: %s\n", stamp, line.c_str());
}
