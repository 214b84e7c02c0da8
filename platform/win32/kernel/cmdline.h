// The wide command line: the process's argv as /proc/self/cmdline gives it (UTF-8; undecodable
// bytes become U+FFFD). Any thread.
#pragma once
#include "platform/win32/types.h"

using HLOCAL = HANDLE;

// The whole command line, each argument quoted so that CommandLineToArgvW splits it back.
// The pointer stays valid for the life of the process.
LPWSTR GetCommandLineW();
// Splits a command line by the platform's rules for arguments (blanks part them, quotes join
// them, backslashes escape a quote), which here the program name follows too. One block: free
// it with LocalFree. An empty line gives the program's own path as the only argument.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);
// Null on success, as the platform does.
HLOCAL LocalFree(HLOCAL memory);
