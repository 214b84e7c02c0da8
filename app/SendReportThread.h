// The upload worker: one send attempt from the base path to one result, on a thread of its own
// (start it with CreateThread, argument a ReportSource*). It blocks on the network for as long
// as the HTTP client's time-outs allow, and while the source's callback blocks. It never throws,
// honours the callback's stop flag, and calls the source's ReportResult exactly once; its exit
// code is that result: 1 when the service accepted the report, 0 for anything else. An accepted
// report gets its BASE.sent marker before the result is reported.
#pragma once
#include "platform/win32/types.h"

DWORD WINAPI SendReportThread(LPVOID parameter);
