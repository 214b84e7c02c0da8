// Where the service's log lines go: the embedder's sink when it gave one, else standard error
// with a UTC time stamp.
#pragma once
#include <functional>
#include <string>

void WriteLogLine(const std::function<void(const std::string&)>& sink, const std::string& line);
