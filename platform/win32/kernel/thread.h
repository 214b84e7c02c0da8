// Threads and waits. Any thread may call these.
#pragma once
#include "platform/win32/types.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Starts `routine(parameter)` on a new detached thread; the handle is signalled when the routine
// returns and stays valid until closed. The routine's result is not kept, and the stack size,
// the flags and the thread id are not used: the program only ever starts a thread at once with
// the default stack and waits for it to end.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
DWORD GetCurrentThreadId();
// Blocks the caller up to `milliseconds`.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
