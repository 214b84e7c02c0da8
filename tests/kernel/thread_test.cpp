/*
 * Tests the kernel layer's threads and handles. A thread handle becomes signalled when its routine
 * returns, and the handle survives an exception inside the routine. It may be closed while the
 * thread runs. Last-error is kept per thread, and bad or closed handles fail with WAIT_FAILED or
 * ERROR_INVALID_HANDLE. The routines and the tests talk through the atomics g_release, g_ran and
 * g_seen.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_object.h"

namespace {

std::atomic<bool> g_release{false};

std::atomic<bool> g_ran{false};
std::atomic<DWORD> g_seen{0};

// Sleeps 1 ms at a time until g_release is set, so the thread runs for as long as the test needs;
// g_seen records the worker's own id.
DWORD WaitForRelease(LPVOID) {
  g_seen = GetCurrentThreadId();
  while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_ran = true;
  return 0;
}

DWORD Throws(LPVOID) { throw std::runtime_error("routine failed"); }

DWORD SetsError(LPVOID) {
  SetLastError(ERROR_ACCESS_DENIED);
  g_seen = GetLastError();
  return 0;
}

TEST(KernelThread, HandleIsSignalledWhenTheRoutineReturns) {
  g_release = false;
  g_ran = false;
  g_seen = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // A 20 ms wait must time out, showing the handle is not signalled while the routine is still
  // blocked.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  g_release = true;
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(g_ran);
  EXPECT_NE(g_seen.load(), 0u);
  EXPECT_NE(g_seen.load(), GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(KernelThread, ExceptionStaysInsideTheThread) {
  HANDLE thread = CreateThread(nullptr, 0, Throws, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(KernelThread, ClosingWhileRunningIsSafe) {
  g_release = false;
  g_ran = false;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  // Once closed, the handle is gone even though the thread still runs, so waiting on it fails.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  g_release = true;  // the detached thread finishes on its own
  while (!g_ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(KernelThread, LastErrorIsPerThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  HANDLE thread = CreateThread(nullptr, 0, SetsError, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, 10000);
  EXPECT_EQ(g_seen.load(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  CloseHandle(thread);
}

TEST(KernelHandle, BadHandlesFailCleanly) {
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345)}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  }
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelHandle, CloseDestroysTheObjectOnceAndOnlyOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  // The handle wraps the read end of a pipe whose write end is closed, and it owns that
  // descriptor. F_GETFD returning -1 after CloseHandle shows the descriptor was closed with it.
  HANDLE h = bp::kernel::NewHandle(fds[0]);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);  // not a waitable kind
  EXPECT_NE(fcntl(fds[0], F_GETFD), -1) << "open while the handle is";
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "closed with the handle";
  EXPECT_FALSE(CloseHandle(h));
}

}  // namespace
