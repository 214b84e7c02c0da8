// BASE.sent: written beside a report once the service has accepted it, by whichever program
// sent it, so that no later run sends it again. Any thread; blocks on the file system only.
//
//   sent 2026-12-12T16:55:00Z
//   id 5f1c...                 (only when the answer carried a usable report id)
//   answer {"errno":200,...}   (the answer's first 4 KiB, on one line)
#pragma once
#include <ctime>
#include <string>

std::string SentMarkerPath(const std::string& basePath);

// The marker's text for an answer accepted at `when`.
std::string SentMarkerText(const std::string& answer, std::time_t when);

// Writes the marker atomically; false when it could not be written.
bool WriteSentMarker(const std::string& basePath, const std::string& answer, std::time_t when);

// The id line of a marker's text, or empty.
std::string SentMarkerId(const std::string& markerText);

// "2026-12-12T16:55:00Z".
std::string UtcTimeText(std::time_t when);
