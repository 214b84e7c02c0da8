/*
 * Builds, stores and reads back BASE.sent: the text holds a UTC time line, an id line when
 * AnswerReportId finds one, and up to 4096 answer bytes with line breaks and NULs made spaces,
 * written whole through WriteFileAtomically.
 */
#include "app/SentMarker.h"

#include "app/AtomicFile.h"
#include "report/Answer.h"

namespace {
constexpr std::size_t kAnswerBytesKept = 4096;
}

std::string SentMarkerPath(const std::string& basePath) { return basePath + ".sent"; }

std::string UtcTimeText(std::time_t when) {
  std::tm utc{};
  char text[32] = "";
  if (::gmtime_r(&when, &utc) == nullptr) return "?";
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string SentMarkerText(const std::string& answer, std::time_t when) {
  std::string text = "sent " + UtcTimeText(when) + "\n";
  std::string id = AnswerReportId(answer);
  if (!id.empty()) text += "id " + id + "\n";
  std::string kept = answer.substr(0, kAnswerBytesKept);
  for (char& c : kept) {
    if (c == '\n' || c == '\r' || c == '\0') c = ' ';
  }
  return text + "answer " + kept + "\n";
}

bool WriteSentMarker(const std::string& basePath, const std::string& answer, std::time_t when) {
  return WriteFileAtomically(SentMarkerPath(basePath), SentMarkerText(answer, when));
}

std::string SentMarkerId(const std::string& markerText) {
  // Searches backwards from the answer line, so text inside the answer is not taken for the id;
  // without an answer line the whole text is searched.
  std::string::size_type at = markerText.rfind("\nid ", markerText.find("\nanswer "));
  if (at == std::string::npos) return {};
  at += 4;
  return markerText.substr(at, markerText.find('\n', at) - at);
}
