// The dump helper's pieces that need no crashed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "handler/helper/arguments.h"
#include "handler/helper/backtrace.h"
#include "tests/handler/child_process.h"
#include "handler/helper/detached_start.h"
#include "handler/helper/report_files.h"
#include "handler/helper/text_report.h"
#include "handler/helper/watchdog.h"

namespace {

using namespace bp::helper;
using bp::test::ReadWholeFile;
using bp::test::TempFolder;

// Prepends a program name as argv[0], so the tests list only the options.
bool Parse(std::vector<const char*> argv, HelperArguments& out, std::string& why) {
  argv.insert(argv.begin(), "bugpost-dump");
  return ParseArguments(static_cast<int>(argv.size()), argv.data(), out, why);
}

TEST(HelperArguments, ReadsWhatTheHandlerPasses) {
  HelperArguments a;
  std::string why;
  // Addresses are given in hex, and the code is negative, as for a sent signal.
  ASSERT_TRUE(Parse({"--pid", "4242", "--tid", "4250", "--signal", "11", "--context", "0x7ffd00001000", "--siginfo",
                     "0x7ffd00002000", "--code", "-6", "--address", "0x0", "--go-fd", "3", "--reports-dir", "/r",
                     "--sender", "/usr/bin/bugpost", "--product", "P", "--version", "1.2"},
                    a, why))
      << why;
  EXPECT_EQ(a.pid, 4242);
  EXPECT_EQ(a.tid, 4250);
  EXPECT_EQ(a.signal, 11);
  EXPECT_EQ(a.code, -6);
  EXPECT_EQ(a.context, 0x7ffd00001000u);
  EXPECT_EQ(a.siginfo, 0x7ffd00002000u);
  EXPECT_EQ(a.address, 0u);
  EXPECT_EQ(a.goFd, 3);
  EXPECT_EQ(a.reportsDir, "/r");
  EXPECT_EQ(a.sender, "/usr/bin/bugpost");
  EXPECT_EQ(a.product, "P");
  EXPECT_EQ(a.version, "1.2");
}

TEST(HelperArguments, RefusesWhatCouldNameTheWrongProcess) {
  // The cases are, in order: trailing junk, a negative pid, a zero pid, an overflowing pid, an
  // empty pid, no pid, no reports folder, a negative context, an unknown option, and an option
  // with no value.
  const std::vector<std::vector<const char*>> bad = {
      {"--pid", "12x", "--tid", "1", "--signal", "11", "--reports-dir", "/r"},
      {"--pid", "-1", "--tid", "1", "--signal", "11", "--reports-dir", "/r"},
      {"--pid", "0", "--tid", "1", "--signal", "11", "--reports-dir", "/r"},
      {"--pid", "99999999999", "--tid", "1", "--signal", "11", "--reports-dir", "/r"},
      {"--pid", "", "--tid", "1", "--signal", "11", "--reports-dir", "/r"},
      {"--tid", "1", "--signal", "11", "--reports-dir", "/r"},
      {"--pid", "5", "--tid", "1", "--signal", "11"},
      {"--pid", "5", "--tid", "1", "--signal", "11", "--reports-dir", "/r", "--context", "-5"},
      {"--pid", "5", "--tid", "1", "--signal", "11", "--reports-dir", "/r", "--bogus", "1"},
      {"--pid", "5", "--tid", "1", "--signal", "11", "--reports-dir"},
  };
  for (const auto& argv : bad) {
    HelperArguments a;
    std::string why;
    // argv[1] is the pid value in most cases, which tells the failing case apart in the output.
    EXPECT_FALSE(Parse(argv, a, why)) << argv[1];
    EXPECT_FALSE(why.empty());
  }
}

TEST(ReportNames, ProductNameIsSafeInAFileName) {
  // From the expectations: each disallowed byte becomes '_', so the two-character non-ASCII name
  // (six UTF-8 bytes) gives six; an empty name becomes "product"; a leading dot is replaced; and
  // names are cut to 64 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"Demo", "Demo"},
      {"my product/../x", "my_product_.._x"},
      {"", "product"},
      {".hidden", "_hidden"},
      {"v1.2_beta-3", "v1.2_beta-3"},
      {"崩溃", "______"},
      {std::string(100, 'a'), std::string(64, 'a')},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(SafeProductName(in), expected) << in;
  EXPECT_EQ(UtcStamp(0), "19700101T000000Z");
  EXPECT_EQ(UtcStamp(1797090302), "20261212T154502Z");
}

TEST(ReportFiles, TwoReportsInOneSecondGetTwoNamesAndPrivateFiles) {
  TempFolder folder;
  std::string dir = folder.Path() + "/a/b";
  std::string why;
  // Both missing levels are created, and the deepest is checked for mode 0700.
  ASSERT_TRUE(EnsureFolder(dir, why)) << why;
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ReportFiles first, second;
  // Both claims use the same time and number, so the second must take a "-2" suffix rather than
  // overwrite the first.
  ASSERT_TRUE(first.Claim(dir, "P", 1797090302, 77, why)) << why;
  ASSERT_TRUE(second.Claim(dir, "P", 1797090302, 77, why)) << why;
  EXPECT_EQ(first.Base(), dir + "/P-20261212T154502Z-77");
  EXPECT_EQ(second.Base(), dir + "/P-20261212T154502Z-77-2");
  ASSERT_EQ(write(first.DumpFd(), "MDMP", 4), 4);
  // The dump is written through the descriptor from Claim, then committed under the .dmp name.
  ASSERT_TRUE(first.CommitDump(why)) << why;
  ASSERT_TRUE(first.CommitText("report\n", why)) << why;
  EXPECT_EQ(ReadWholeFile(first.Base() + ".dmp"), "MDMP");
  EXPECT_EQ(ReadWholeFile(first.Base() + ".txt"), "report\n");
  for (const char* ext : {".dmp", ".txt"}) {
    ASSERT_EQ(stat((first.Base() + ext).c_str(), &st), 0);
    // Committed files are readable by their owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
  }
  // A finished report keeps its name from a later claim in the same second.
  ReportFiles third;
  ASSERT_TRUE(third.Claim(dir, "P", 1797090302, 77, why)) << why;
  EXPECT_EQ(third.Base(), dir + "/P-20261212T154502Z-77-3");
}

// Scoped blocks destroy each ReportFiles before the folder is listed.
TEST(ReportFiles, AnAbandonedReportLeavesNoTemporaryFiles) {
  TempFolder folder;
  std::string why;
  {
    ReportFiles files;
    ASSERT_TRUE(files.Claim(folder.Path(), "P", 0, 1, why)) << why;
    // Claim has already created the .dmp.part file, so the destructor has something to remove.
    ASSERT_TRUE(std::filesystem::exists(files.Base() + ".dmp.part"));
  }
  {
    // A text report alone, as when the process could not be captured.
    ReportFiles files;
    ASSERT_TRUE(files.Claim(folder.Path(), "P", 0, 2, why)) << why;
    ASSERT_TRUE(files.CommitText("only text\n", why)) << why;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.Path())) names.push_back(e.path().filename());
  // Only the committed text of the second report survives: no .part file and nothing from the
  // first report.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "P-19700101T000000Z-2.txt");
}

TEST(ReportFiles, AFolderThatCannotTakeTheReportIsAReasonNotACrash) {
  TempFolder folder;
  std::string file = folder.Path() + "/a-file";
  bp::test::WriteExecutable(file, "");
  // The claim fails both for a missing folder and for a path that is a regular file.
  for (const std::string& dir : {folder.Path() + "/missing", file}) {
    ReportFiles files;
    std::string why;
    EXPECT_FALSE(files.Claim(dir, "P", 0, 1, why)) << dir;
    EXPECT_NE(why.find("cannot create " + dir + "/P-"), std::string::npos) << why;
    std::string ignored;
    // After a failed Claim, a commit also fails rather than writing somewhere.
    EXPECT_FALSE(files.CommitText("x", ignored));
  }
  std::string why;
  EXPECT_FALSE(EnsureFolder(file + "/reports", why));
  EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
}

TEST(Watchdog, AHelperPastItsTimeLeavesTheFallbackTextAndNoHalfDump) {
  TempFolder folder;
  std::string base = folder.Path() + "/P-1-2";
  // Run in a child process because the watchdog ends the process it is armed in.
  bp::test::ChildEnd end = bp::test::RunInChild(
      [&] {
        bp::test::WriteExecutable(base + ".dmp.part", "MDMP half");
        // Armed for 1 second, against a 30-second sleep, so only the watchdog can end this child
        // early.
        ArmWatchdog(1, base, "fallback report\n");
        sleep(30);  // stands for a capture that never ends
        _exit(0);
      },
      std::chrono::seconds(10));
  // Exit status 1 marks a watchdog ending, and the 5 s check shows it fired well before the sleep
  // ended.
  ASSERT_TRUE(end.finished && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 1) << bp::test::DescribeEnd(end);
  EXPECT_LT(end.elapsed.count(), 5000);
  EXPECT_EQ(ReadWholeFile(base + ".txt"), "fallback report\n");
  EXPECT_FALSE(std::filesystem::exists(base + ".dmp.part"));
  // The half dump is deleted, and the fallback text leaves no .part file behind.
  EXPECT_FALSE(std::filesystem::exists(base + ".txt.part"));

  // Disarmed in time, it does nothing.
  std::string other = folder.Path() + "/P-3-4";
  end = bp::test::RunInChild(
      [&] {
        ArmWatchdog(1, other, "fallback report\n");
        DisarmWatchdog();
        // Sleeps past the 1-second limit, so an armed watchdog would have fired.
        sleep(2);
        _exit(0);
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(end.finished && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << bp::test::DescribeEnd(end);
  EXPECT_FALSE(std::filesystem::exists(other + ".txt"));
}

// Each frame gets offset 4, which is why the expected output reads name+0x4.
Frame At(std::uint64_t pc, const char* function) {
  Frame f;
  f.pc = pc;
  f.function = function;
  f.offset = 4;
  return f;
}

TEST(TextReport, CrashingThreadFirstFromTheInterruptedFrame) {
  TextReportInput in;
  in.product = "Demo";
  in.version = "2.5";
  in.when = 1797090302;
  in.kernel = "Linux 6.1";
  in.distribution = "Debian GNU/Linux 12 (bookworm)";
  in.pid = 100;
  in.crashTid = 102;
  in.signal = SIGSEGV;
  in.code = SEGV_MAPERR;
  in.faultAddress = 0x10;
  in.crashPc = 0x5000;
  // Thread 102's stack starts with handler frames; crashPc 0x5000 matches the third frame, so the
  // report should start that thread at parse_record as #0.
  in.threads = {{100, {At(0x1000, "main_loop")}, ""},
                {102, {At(0x9000, "waitpid"), At(0x9100, "crash_handler"), At(0x5000, "parse_record"),
                       At(0x5100, "worker_main")},
                 ""}};
  // The empty build id of the second module should print as "none".
  in.modules = {{"/usr/bin/demo", 0x400000, 0x500000, "abcd"}, {"/lib/libc.so.6", 0x7000, 0x8000, ""}};
  std::string text = ComposeTextReport(in);
  for (const char* expected :
       {"Product: Demo\n", "Version: 2.5\n", "Time: 2026-12-12T15:45:02Z\n", "Distribution: Debian GNU/Linux 12",
        "Signal: 11 SIGSEGV", "SEGV_MAPERR", "Fault address: 0x10\n", "build id abcd", "build id none"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The crashed thread must appear before thread 100, even though it is listed second.
  size_t crashed = text.find("Thread 102 (crashed):\n  #0  0x0000000000005000  parse_record+0x4");
  size_t other = text.find("Thread 100:");
  EXPECT_NE(crashed, std::string::npos) << text;
  EXPECT_LT(crashed, other);
  EXPECT_EQ(text.find("crash_handler"), std::string::npos) << "handler frames belong to us, not the product";
}

TEST(TextReport, SignalNamesAndCodes) {
  EXPECT_EQ(SignalName(SIGABRT), "SIGABRT");
  EXPECT_EQ(SignalName(SIGFPE), "SIGFPE");
  EXPECT_EQ(SignalCodeName(SIGFPE, FPE_INTDIV), "FPE_INTDIV (integer divide by zero)");
  EXPECT_EQ(SignalCodeName(SIGABRT, SI_TKILL), "SI_TKILL (sent by tkill or raise)");
  // Codes are per signal: SEGV_MAPERR and BUS_ADRALN share the number 1.
  EXPECT_EQ(SignalCodeName(SIGBUS, 1), "BUS_ADRALN (misaligned address)");
  EXPECT_EQ(SignalCodeName(SIGSEGV, 99), "si_code 99");
  // A sent signal has no fault address worth reading.
  TextReportInput in;
  in.signal = SIGABRT;
  in.code = SI_TKILL;
  in.faultAddress = 0x1234;
  // With si_code SI_TKILL, the address is still printed, but marked as not a fault address.
  EXPECT_NE(ComposeTextReport(in).find("Fault address: 0x1234 (not a fault address"), std::string::npos);
}

TEST(TextReport, FirstCrashFrameFallsBackToTheTop) {
  std::vector<Frame> frames = {At(1, "a"), At(2, "b"), At(3, "c")};
  // Returns the index of the frame whose pc equals the crash pc, so pc 3 gives index 2; no match,
  // a zero pc or an empty list gives 0.
  EXPECT_EQ(FirstCrashFrame(frames, 3), 2u);
  EXPECT_EQ(FirstCrashFrame(frames, 9), 0u);
  EXPECT_EQ(FirstCrashFrame(frames, 0), 0u);
  EXPECT_EQ(FirstCrashFrame({}, 3), 0u);
}

TEST(TextReport, DistributionFromOsRelease) {
  const std::pair<const char*, const char*> cases[] = {
      {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME=Alpine\n", "Alpine"},
      {"PRETTY_NAME='Fedora 39'", "Fedora 39"},
      {"NAME=x\n", "unknown"},
      {"PRETTY_NAME=\"\"\n", "unknown"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DistributionFromOsRelease(text), expected) << text;
}

TEST(DetachedStart, TheSenderRunsInItsOwnSessionWithQuietStreams) {
  TempFolder folder;
  std::string out = folder.Path() + "/sender.out";
  std::string sender = folder.Path() + "/sender";
  // Records its arguments, its session and where its standard input and error point.
  bp::test::WriteExecutable(sender, "#!/bin/sh\n{ printf '%s\\n' \"$@\"; ps -o sid= -p $$ | tr -d ' '; "
                                    "readlink /proc/$$/fd/0; readlink /proc/$$/fd/2; echo done; } > " +
                                        out + ".tmp && mv " + out + ".tmp " + out + "\n");
  std::string why;
  ASSERT_TRUE(StartDetached(sender, {"/reports/P-1-2"}, why)) << why;
  // Polls for up to 500 × 10 ms, about 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string text = ReadWholeFile(out);
  // This string appears only if the sender printed our own session id right after its argument.
  std::string expected = "/reports/P-1-2\n" + std::to_string(getsid(0)) + "\n";
  // rfind with position 0 tests that the output starts with the argument.
  EXPECT_NE(text.rfind("/reports/P-1-2\n", 0), std::string::npos) << text;
  EXPECT_EQ(text.find(expected), std::string::npos) << "shares our session: " << text;
  // Standard input and standard error must both point at /dev/null.
  EXPECT_NE(text.find("/dev/null\n/dev/null\ndone\n"), std::string::npos) << text;
}

TEST(DetachedStart, AMissingSenderIsAReason) {
  std::string why;
  EXPECT_FALSE(StartDetached("/nonexistent/bugpost", {"x"}, why));
  // The reason carries the system's message for a missing file.
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

}  // namespace
