#include "platform/backend/scale.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace bp::backend {
namespace {

constexpr int kMaxScale = 8;

// A whole number 1..kMaxScale, surrounding blanks allowed; 0 otherwise.
int WholeScale(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || v < 1 || v > kMaxScale) return 0;
  return static_cast<int>(v);
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The value of Xft.dpi in an X resource string, 0 when absent or not a number.
double XftDpi(const std::string& resources) {
  std::istringstream lines(resources);
  std::string line;
  double dpi = 0;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string value = Trim(line.substr(colon + 1));
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The last entry wins, as in the resource database.
    dpi = (end != value.c_str() && *end == '\0' && v > 0 && v < 1e6) ? v : 0;
  }
  return dpi;
}

}  // namespace

int ChooseScale(const ScaleSources& s) {
  if (int k = WholeScale(s.override)) return k;
  if (s.outputScale >= 1) return s.outputScale > kMaxScale ? kMaxScale : s.outputScale;
  if (int k = WholeScale(s.gdkScale)) return k;
  if (s.xResources) {
    const int k = static_cast<int>(XftDpi(s.xResources) / 96);
    if (k >= 1) return k > kMaxScale ? kMaxScale : k;
  }
  return 1;
}

}  // namespace bp::backend
