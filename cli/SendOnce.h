// One send attempt of the report at a base path: the upload worker run on the calling thread.
// Blocks as long as the HTTP client's time-outs allow. Main thread of bugpost-send only.
#pragma once
#include <string>

#include "app/ReportSource.h"

// `showProgress`: draw the progress on standard error (a bar on a terminal, else lines).
// A worker that cannot be started is a failure without an answer.
SendOutcome SendOnce(const std::string& basePath, bool showProgress);
