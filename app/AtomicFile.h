// Small state files written whole or not at all, so a crash or a full disk never leaves half a
// marker behind. Any thread; blocks on the file system only.
#pragma once
#include <string>

// Writes `content` to a temporary file beside `path` (mode 0600), flushes it to disk and
// renames it over `path`. False, with nothing left behind, on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& content);
