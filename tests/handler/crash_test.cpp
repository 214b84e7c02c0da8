// The whole road of a crash: bugpost-crashme crashes, the real dump helper writes the report,
// independent readers (obj2yaml, lldb) accept the minidump, and the sender is started with BASE.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/handler/child_process.h"

namespace {

using bp::test::ChildEnd;
using bp::test::DescribeEnd;
using bp::test::ReadWholeFile;
using bp::test::TempFolder;
namespace fs = std::filesystem;

// The uid and gid a run with asNobody switches to, and only when the test itself runs as root;
// supplementary groups are cleared first so none of the test's groups stay with the crashing
// process.
constexpr uid_t kNobody = 65534;
// Placed in the crashing child's environment as CRASHME_SECRET; the main test searches both the
// raw minidump bytes and the text report for it, so any copy of the environment in either file
// fails the test.
constexpr char kSecret[] = "token-5f1e0c27aa93";  // in the product's environment only

// CrashMe-YYYYMMDDTHHMMSSZ-PID followed by `ext`.
bool IsReportName(const std::string& name, const std::string& ext) {
  const std::string prefix = "CrashMe-";
  // The name is the 8-character prefix, a 16-character stamp, a '-', the pid, then `ext`. For
  // "CrashMe-" + stamp + "-42.txt" the length is 8 + 16 + 1 + 2 + 4 = 31, above the 8 + 17 + 4 =
  // 29 that this check requires, so at least one pid character always remains.
  if (name.size() <= prefix.size() + 17 + ext.size() || name.rfind(prefix, 0) != 0) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  // The stamp starts right after the prefix at offset 8. The pid text starts at offset 25, after
  // the stamp and its '-', and still carries `ext` until the next line trims it.
  std::string stamp = name.substr(prefix.size(), 16), pid = name.substr(prefix.size() + 17);
  pid.resize(pid.size() - ext.size());
  auto digits = [](const std::string& t) {
    // Empty text is rejected here as well as by the length check; only ASCII digits count, so a
    // sign or spaces in the pid fail.
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The stamp must be 8 digits, 'T', 6 digits, 'Z'. The character at offset 24, between the stamp
  // and the pid, must be '-'.
  return digits(stamp.substr(0, 8)) && stamp[8] == 'T' && digits(stamp.substr(9, 6)) && stamp[15] == 'Z' &&
         name[prefix.size() + 16] == '-' && digits(pid);
}

// The CodeView record obj2yaml shows for the module whose name ends in `suffix`, or "".
std::string CodeViewOf(const std::string& modules, const std::string& suffix) {
  // Each "Module Name:" occurrence is tried in turn; the search restarts one character after the
  // last match, so every module line in the listing is visited.
  for (size_t at = modules.find("Module Name:"); at != std::string::npos; at = modules.find("Module Name:", at + 1)) {
    size_t lineEnd = modules.find('\n', at);
    // Without a trailing newline, lineEnd is npos and the substring runs to the end of the
    // listing.
    std::string line = modules.substr(at, lineEnd - at);
    // The name must end in `suffix` followed by exactly one more character, the closing quote
    // obj2yaml prints around the name. A full path passed as `suffix` therefore matches only that
    // module, and "/libc.so.6" matches any directory.
    if (line.size() < suffix.size() + 1 || line.compare(line.size() - suffix.size() - 1, suffix.size(), suffix) != 0)
      continue;
    size_t next = modules.find("CodeView Record:", lineEnd);
    // The record belongs to this module only if it comes before the next module's name; otherwise
    // this module has no record and the result is "".
    if (next == std::string::npos || modules.find("Module Name:", lineEnd) < next) return "";
    // The label "CodeView Record:" is 16 characters long; the padding spaces after it are skipped,
    // so the value starts at its first hex digit.
    size_t value = modules.find_first_not_of(' ', next + 16);
    return modules.substr(value, modules.find('\n', value) - value);
  }
  return "";
}

// Built positionally in the tests as {helper, extra, asNobody}. helper becomes BUGPOST_DUMP in the
// child, and extra goes onto the command line right before the crash kind.
struct RunOptions {
  std::string helper = DUMP_HELPER;
  std::vector<std::string> extra;
  bool asNobody = false;
};

// Every test gets a new fixture object and so a fresh TempFolder; the reports folder, the sender's
// output file and the crash log never carry over between tests.
class CrashRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    chmod(folder_.Path().c_str(), 0777);  // an unprivileged crash writes here too
    // The reports folder is not created here, and the loops delete it before each crash. The 0700
    // mode checked later must therefore come from whatever the crashing side creates.
    reports_ = folder_.Path() + "/reports";
    senderOut_ = folder_.Path() + "/sender.out";
    sender_ = folder_.Path() + "/sender";
    // The sender writes its arguments one per line to a temporary file and then renames it.
    // SenderArguments treats the existence of senderOut_ as the sign that the sender finished, so
    // it never reads a half-written file.
    bp::test::WriteExecutable(sender_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + senderOut_ + ".tmp && mv " +
                                           senderOut_ + ".tmp " + senderOut_ + "\n");
  }

  ChildEnd Crash(const std::string& kind, const RunOptions& run = {}) {
    // The crash kind is pushed last, after the fixed options and run.extra, so it is the final
    // argument the product sees.
    std::vector<std::string> args = {CRASHME, "--reports-dir", reports_, "--sender", sender_, "--product", "CrashMe",
                                     "--version", "3.1"};
    args.insert(args.end(), run.extra.begin(), run.extra.end());
    args.push_back(kind);
    std::vector<char*> argv;
    // The pointers point into `args`, which lives until this function returns; the forked child
    // gets its own copy of both vectors before it calls execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string log = folder_.Path() + "/crashme.log";
    pid_t pid = fork();
    if (pid == 0) {
      // O_APPEND without truncation: several crashes in one test add to the same log, and log_
      // then holds all of their output.
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      dup2(out, 1);
      dup2(out, 2);
      // These setenv calls run only in the forked child, so the test process's own environment
      // never gains the helper path or the secret.
      setenv("BUGPOST_DUMP", run.helper.c_str(), 1);
      setenv("CRASHME_SECRET", kSecret, 1);
      bp::test::NoCoreFiles();
      if (run.asNobody && geteuid() == 0) {
        // The order matters: after setuid the process could no longer change its groups or gid.
        // Exit codes 95 (privilege drop failed) and 96 (execv failed) are distinct, so DescribeEnd
        // shows which step failed.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(95);
      }
      execv(argv[0], argv.data());
      _exit(96);
    }
    // If the child has not ended after 30 s, WaitBounded kills it and `finished` is false, which
    // every test's first assertion rejects.
    ChildEnd end = bp::test::WaitBounded(pid, std::chrono::seconds(30));
    log_ = ReadWholeFile(log);
    return end;
  }

  // The one report in the reports folder: BASE, or "" with a failure recorded.
  std::string OnlyReport(bool expectDump = true) {
    std::vector<std::string> names;
    // fs::directory_iterator throws if reports_ does not exist, so a crash that never created the
    // folder fails the test here.
    for (const auto& e : fs::directory_iterator(reports_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const auto& n : names)
      if (IsReportName(n, ".txt")) {
        // Sorting puts ".dmp" before ".txt", so each report name contributes its dump name and
        // then itself, in the same order as `names`. Equality fails on any stray, temporary or
        // unpaired file. With expectDump false, a ".dmp" next to the text fails it too.
        if (expectDump) expected.push_back(n.substr(0, n.size() - 4) + ".dmp");
        expected.push_back(n);
      }
    EXPECT_EQ(names, expected) << "exactly one report, no temporary files";
    // Returns the path without ".txt" (4 characters) for the last report in sorted order, or "" if
    // none was found.
    return expected.empty() ? "" : reports_ + "/" + expected.back().substr(0, expected.back().size() - 4);
  }

  // Collects the command's standard output until EOF. If popen fails, the result is "". The exit
  // status from pclose is discarded, so callers judge only by the text.
  static std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
  }

  std::string SenderArguments() {
    // Polls at most 500 times at 10 ms, about 5 s, because the sender may start after the crashing
    // process has already been reaped.
    for (int i = 0; i < 500 && !fs::exists(senderOut_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadWholeFile(senderOut_);
  }

  TempFolder folder_;
  std::string reports_, sender_, senderOut_, log_;
};

// `signal` is the one the process must die of. `function` must appear in the crashing thread's
// backtrace in both lldb and the text report. `threads` is the exact count expected in the dump's
// ThreadList and among the report's "Thread " headers.
struct Kind {
  const char* name;
  int signal;
  const char* function;
  int threads;
};

const Kind kKinds[] = {
    {"segv", SIGSEGV, "write_through_null", 1},
    {"abort", SIGABRT, "abort_on_purpose", 1},
    {"fpe", SIGFPE, "divide_by_zero", 1},
    {"stack-overflow", SIGSEGV, "recurse_without_end", 1},
    {"thread", SIGSEGV, "crash_in_worker", 5},            // main, three parked, the crashing one
    {"malloc-busy", SIGSEGV, "crash_while_malloc_busy", 6},  // main, four hammering, one holding the lock
};

// obj2yaml's listing of one stream, from its "- Type:" line to the next.
std::string Stream(const std::string& yaml, const std::string& type) {
  // Matching obj2yaml's column padding plus the newline ties the match to the whole type name, so
  // a type that is a prefix of another is not mistaken for it.
  size_t at = yaml.find("- Type:            " + type + "\n");
  if (at == std::string::npos) return "";
  // The next stream's entry begins with "  - Type:"; if there is none, the slice runs to the end
  // of the listing.
  size_t end = yaml.find("  - Type:", at + 1);
  return yaml.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one character after each match, so overlapping occurrences are counted
  // too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(CrashRoad, EveryKindLeavesAReportReadersAcceptAndStartsTheSender) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    // Clearing both before each kind means OnlyReport and SenderArguments see only the files from
    // this kind's crash.
    fs::remove_all(reports_);
    fs::remove(senderOut_);
    ChildEnd end = Crash(k.name, {DUMP_HELPER, {"--threads", "4"}});
    // The product must die of the same signal it crashed with, not exit or be killed at the 30 s
    // bound.
    ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == k.signal)
        << DescribeEnd(end) << "\n" << log_;
    std::string base = OnlyReport();
    ASSERT_FALSE(base.empty()) << log_;

    struct stat st;
    ASSERT_EQ(stat(reports_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* ext : {".dmp", ".txt"}) {
      ASSERT_EQ(stat((base + ext).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
    }

    // The path is single-quoted for the shell, and stderr is merged in, so an error message from
    // obj2yaml fails the "--- !minidump" prefix check below and is printed with it.
    std::string yaml = Run(std::string(OBJ2YAML) + " '" + base + ".dmp' 2>&1");
    ASSERT_EQ(yaml.rfind("--- !minidump", 0), 0u) << yaml.substr(0, 500);
    for (const char* type : {"SystemInfo", "ThreadList", "ModuleList", "Exception", "MemoryList", "LinuxMaps",
                             "LinuxProcStatus", "LinuxCMDLine", "LinuxAuxv"})
      EXPECT_FALSE(Stream(yaml, type).empty()) << "no " << type << " stream";
    EXPECT_EQ(Count(Stream(yaml, "ThreadList"), "- Thread Id:"), static_cast<size_t>(k.threads));
    std::string modules = Stream(yaml, "ModuleList");
    for (std::string module : {std::string(CRASHME), std::string("/libc.so.6")}) {
      // The ELF build id signature, then at least 8 bytes of id.
      std::string record = CodeViewOf(modules, module);
      EXPECT_EQ(record.rfind("4C457042", 0), 0u) << module << "\n" << modules;
      // The record is printed as hex: 8 characters for the signature plus at least 16 for an id of
      // 8 bytes or more.
      EXPECT_GE(record.size(), 8u + 16u) << module;
      EXPECT_EQ(record.find_first_not_of("0123456789ABCDEF"), std::string::npos) << record;
    }
    EXPECT_NE(Stream(yaml, "Exception").find("Exception Code:  0x" + [&] {
      char hex[8];
      // The exception code is expected in uppercase hex with no leading zeros: for example, signal
      // 11 gives "0xB" and signal 6 gives "0x6".
      std::snprintf(hex, sizeof hex, "%X", k.signal);
      return std::string(hex);
    }()), std::string::npos);

    std::string lldb = Run(std::string(LLDB) + " -b -c '" + base + ".dmp' '" + CRASHME + "' -o bt 2>/dev/null");
    size_t stop = lldb.find("stop reason = signal SIG");
    ASSERT_NE(stop, std::string::npos) << lldb;
    // The function must appear after the stop reason, qualified by the product's module name, so a
    // match in the header or in another module does not count.
    EXPECT_NE(lldb.find(std::string("bugpost-crashme`") + k.function, stop), std::string::npos) << lldb;

    std::string text = ReadWholeFile(base + ".txt");
    EXPECT_NE(text.find("Product: CrashMe\nVersion: 3.1\n"), std::string::npos) << text;
    // sigabbrev_np returns the name without its "SIG" prefix, so signal 11 must appear as "Signal:
    // 11 SIGSEGV".
    EXPECT_NE(text.find(std::string("Signal: ") + std::to_string(k.signal) + " SIG" + sigabbrev_np(k.signal)),
              std::string::npos)
        << text;
    // The function is in the crashing thread's backtrace, which comes first.
    size_t crashed = text.find("(crashed):\n");
    // If the crashing thread is the only one, nextThread is npos, and any later position of the
    // function passes the check below.
    size_t nextThread = text.find("\nThread ", crashed);
    size_t function = text.find(k.function, crashed);
    ASSERT_NE(crashed, std::string::npos) << text;
    EXPECT_TRUE(function != std::string::npos && function < nextThread) << text;
    // Each thread header follows a newline; with the crashing thread's header counted as well, the
    // total must equal the kind's thread count.
    EXPECT_EQ(Count(text, "\nThread "), static_cast<size_t>(k.threads)) << text;

    EXPECT_EQ(ReadWholeFile(base + ".dmp").find(kSecret), std::string::npos) << "the environment leaked";
    EXPECT_EQ(text.find(kSecret), std::string::npos) << "the environment leaked";

    std::string sent = SenderArguments();
    // The sender gets exactly one argument: the report's base path, with no extension.
    EXPECT_EQ(sent, base + "\n");
  }
}

TEST_F(CrashRoad, WithoutAHelperTheProductStillDiesOfItsOwnSignalAtOnce) {
  ChildEnd end = Crash("segv", {folder_.Path() + "/no-such-helper", {}});
  ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGSEGV) << DescribeEnd(end);
  // The run must end well within 10 s, so a missing helper is not waited on for long.
  EXPECT_LT(end.elapsed.count(), 10000);
  // fs::is_empty throws for a path that does not exist, so this also requires the reports folder
  // to exist while holding nothing.
  EXPECT_TRUE(fs::is_empty(reports_));
}

TEST_F(CrashRoad, AHungHelperIsCutOffAtTheBound) {
  std::string hung = folder_.Path() + "/hung-helper";
  // The helper sleeps far longer than the 30 s bound in Crash, so only a limit inside the handler
  // can explain an end under 12 s.
  bp::test::WriteExecutable(hung, "#!/bin/sh\nexec sleep 60\n");
  ChildEnd end = Crash("abort", {hung, {}});
  ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGABRT) << DescribeEnd(end);
  EXPECT_LT(end.elapsed.count(), 12000) << "the handler waits 10 s at most";
}

// A helper that may not trace the product writes the text report from what the handler passed.
TEST_F(CrashRoad, WhenTracingIsRefusedATextReportStillLands) {
  struct Refusal {
    const char* name;
    std::vector<std::string> extra;
    // The value written into ptrace_scope for this case, restored after the crash.
    const char* yamaScope;  // nullptr: leave Yama alone
  } refusals[] = {
      {"undumpable product", {"--undumpable"}, nullptr},
      {"Yama ptrace_scope 2", {}, "2"},
  };
  const char* yama = "/proc/sys/kernel/yama/ptrace_scope";
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    std::string saved;
    if (r.yamaScope) {
      // Without write access (not root, or no Yama), only this case is left out and the loop goes
      // on to the next one.
      if (access(yama, W_OK) != 0) {
        std::printf("skipped \"%s\": no writable %s on this kernel\n", r.name, yama);
        continue;
      }
      saved = ReadWholeFile(yama);
      ASSERT_TRUE(bp::test::OverwriteFile(yama, r.yamaScope));
    }
    fs::remove_all(reports_);
    fs::remove(senderOut_);
    // The crash runs as the nobody user when the test is root, so the helper has no privilege
    // beyond the product's.
    ChildEnd end = Crash("segv", {DUMP_HELPER, r.extra, true});
    // Restoring before the first ASSERT means a failed assertion, which returns from the test,
    // does not leave the kernel setting changed.
    if (r.yamaScope) bp::test::OverwriteFile(yama, saved);
    ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGSEGV)
        << DescribeEnd(end) << "\n" << log_;
    EXPECT_LT(end.elapsed.count(), 10000);
    // false: only the text file may exist; a ".dmp" beside it would make the listing differ from
    // the expected pair.
    std::string base = OnlyReport(false);
    ASSERT_FALSE(base.empty()) << log_;
    std::string text = ReadWholeFile(base + ".txt");
    EXPECT_NE(text.find("Signal: 11 SIGSEGV"), std::string::npos) << text;
    // The "segv" kind faults at address zero; the text report must state that even though no dump
    // was captured.
    EXPECT_NE(text.find("Fault address: 0x0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("could not be captured"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(senderOut_)) << "the sender takes both files or nothing";
  }
}

}  // namespace
