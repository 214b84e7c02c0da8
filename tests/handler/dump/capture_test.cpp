// Captures a real faulted process and checks the minidump with independent
// readers: obj2yaml and lldb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "handler/dump/signal_context.h"
#include "handler/dump/snapshot.h"
#include "tests/handler/dump/minidump_reader.h"
#include "tests/handler/dump/target_process.h"

namespace bp::dump {
namespace {

// The number of workers the target starts; the snapshot must hold these plus the crashing main
// thread.
constexpr int kWorkers = 6;
// Handed to the target when it starts; the dump bytes must not contain it anywhere.
constexpr char kMarker[] = "env-marker-5f3a9c-never-in-a-dump";

// Two lowercase digits per byte, high nibble first, in readelf's form: {0xde, 0x01} gives "de01",
// and an empty id gives "".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// The build id `readelf -n` prints for a file.
std::string ReadelfBuildId(const std::string& path) {
  const std::string out = test::RunCommand("readelf -n '" + path + "' 2>/dev/null");
  const std::size_t at = out.find("Build ID: ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 10;
  // "Build ID: " is 10 characters long. The id ends at the first non-lowercase-hex character,
  // normally the newline; with no build-id note the result is "".
  return out.substr(from, out.find_first_not_of("0123456789abcdef", from) - from);
}

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  // Symlinks and relative parts are resolved so the path can be compared with the modules' paths;
  // if realpath fails, the input is returned unchanged.
  return ::realpath(path.c_str(), resolved) ? resolved : path;
}

// One capture, shared by the tests: a child faulted in a known function
// while its workers wait in another.
class CaptureTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test reads the same capture. Failures are stored in
  // state_->error rather than asserted, and SetUp turns them into a failure with the reason for
  // each test.
  static void SetUpTestSuite() {
    state_ = new State;
    std::string why;
    // Start yields the target's pid, the faulting thread's id, and the addresses of the signal
    // context and siginfo inside the target, all of which the capture request needs.
    if (!state_->target.Start(DUMP_TARGET_PATH, kWorkers, kMarker, why)) {
      state_->error = why;
      return;
    }
    CrashRequest request;
    request.pid = state_->target.pid();
    request.crashTid = state_->target.crashTid();
    request.signal = SIGSEGV;
    request.contextAddress = state_->target.contextAddress();
    request.siginfoAddress = state_->target.siginfoAddress();
    if (!CaptureProcess(request, state_->snapshot, why)) {
      state_->error = "capture: " + why;
      return;
    }
    char dir[] = "/tmp/bugpost-dump-test-XXXXXX";
    // mkdtemp fills in the X's in place; if it fails, the dump goes straight into /tmp.
    state_->dir = ::mkdtemp(dir) ? dir : "/tmp";
    state_->dumpPath = state_->dir + "/target.dmp";
    const int fd = ::open(state_->dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // No write is attempted when open failed.
    const bool written = fd >= 0 && WriteMinidump(state_->snapshot, fd, why);
    if (fd >= 0) ::close(fd);
    // Detach while the target is still alive: the target's destructor then kills it.
    ReleaseProcess(state_->snapshot);
    // Read right after release, while the target still exists, so ReleaseDetachesEveryThread can
    // check that no thread still names a tracer.
    state_->tracedAfterRelease = TracedThreads(state_->target.pid());
    // The write error is recorded only after release, so the target is detached whether or not the
    // dump was written.
    if (!written) state_->error = "write: " + why;
  }

  static void TearDownTestSuite() {
    // Setting BUGPOST_KEEP_DUMP leaves the dump and its folder in place after the suite, for
    // inspection.
    if (!state_->dumpPath.empty() && !std::getenv("BUGPOST_KEEP_DUMP")) {
      ::unlink(state_->dumpPath.c_str());
      ::rmdir(state_->dir.c_str());
    }
    // Destroying the state destroys the target too; per the note above, that ends the target
    // process.
    delete state_;
    state_ = nullptr;
  }

  // If the shared capture failed, every test fails at once with the stored reason instead of
  // reading a half-filled snapshot.
  void SetUp() override { ASSERT_EQ(state_->error, ""); }

  static std::vector<std::uint8_t> DumpBytes() {
    std::ifstream in(state_->dumpPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  struct State {
    test::TargetProcess target;
    ProcessSnapshot snapshot;
    std::string error, dir, dumpPath;
    std::vector<std::string> tracedAfterRelease;
  };

  // Threads of `pid` whose status names a tracer.
  static std::vector<std::string> TracedThreads(pid_t pid) {
    std::vector<std::string> traced;
    // ls prints one thread id per line for the task directory.
    const std::string tasks = test::RunCommand("ls /proc/" + std::to_string(pid) + "/task");
    std::size_t at = 0;
    while (at < tasks.size()) {
      const std::size_t end = tasks.find('\n', at);
      const std::string tid = tasks.substr(at, end - at);
      // A last line without a newline ends the loop by jumping to the end of the text.
      at = end == std::string::npos ? tasks.size() : end + 1;
      if (tid.empty()) continue;
      std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
      const std::string status{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // A thread counts as traced whenever its status lacks "TracerPid:\t0"; an unreadable status
      // file gives empty text and is counted too.
      if (status.find("TracerPid:\t0\n") == std::string::npos) traced.push_back(tid);
    }
    return traced;
  }
  static State* state_;
};

CaptureTest::State* CaptureTest::state_ = nullptr;

TEST_F(CaptureTest, SnapshotHoldsTheCrashAndEveryThread) {
  const ProcessSnapshot& s = state_->snapshot;
  EXPECT_EQ(s.pid, state_->target.pid());
  EXPECT_EQ(s.signal, SIGSEGV);
  EXPECT_EQ(s.signalCode, SEGV_MAPERR);
  // 0x42 is the address the target writes through in DumpTargetCrashSite.
  EXPECT_EQ(s.faultAddress, 0x42u);
  ASSERT_EQ(s.threads.size(), 1u + kWorkers);
  EXPECT_EQ(s.threads[0].tid, state_->target.crashTid());
  // The crashing thread comes first and takes its registers from the signal context, not from the
  // handler it is paused in.
  EXPECT_TRUE(s.threads[0].fromSignalContext);
  std::set<pid_t> tids;
  for (const ThreadSnapshot& t : s.threads) {
    tids.insert(t.tid);
    EXPECT_FALSE(t.stack.bytes.empty()) << "thread " << t.tid;
    const std::uint64_t sp = StackPointer(t.regs);
    EXPECT_LE(t.stack.start, sp) << "thread " << t.tid;
    // The captured stack must contain the stack pointer: start <= sp < start + size.
    EXPECT_GT(t.stack.start + t.stack.bytes.size(), sp) << "thread " << t.tid;
  }
  // A set as large as the thread list means no thread was captured twice.
  EXPECT_EQ(tids.size(), s.threads.size());
  EXPECT_NE(s.maps.find("[stack]"), std::string::npos);
  EXPECT_NE(s.status.find("Threads:\t" + std::to_string(1 + kWorkers)), std::string::npos);
  // The target retitled itself: spaces where its arguments had NULs.
  EXPECT_EQ(s.cmdline, std::string(DUMP_TARGET_PATH) + ' ' + std::to_string(kWorkers) + ' ');
  // More than 16 bytes means more than a single pair of 8-byte values.
  EXPECT_GT(s.auxv.size(), 16u);
}

TEST_F(CaptureTest, ReleaseDetachesEveryThread) {
  EXPECT_EQ(state_->snapshot.attached.size(), 0u);
  EXPECT_EQ(state_->tracedAfterRelease, std::vector<std::string>{});
}

TEST(CaptureFailureTest, AProcessThatIsGoneIsAFailureWithAReason) {
  // A pid beyond pid_max never names a process.
  ProcessSnapshot s;
  std::string why;
  // The overload takes pid, crashing tid, signal and a context address of 0. It must fail, name
  // the pid in its reason, and leave no thread attached.
  EXPECT_FALSE(CaptureProcess(1 << 23, 1 << 23, SIGSEGV, 0, s, why));
  EXPECT_NE(why.find(std::to_string(1 << 23)), std::string::npos) << why;
  EXPECT_TRUE(s.attached.empty());
}

TEST_F(CaptureTest, ModulesCarryTheBuildIdsReadelfReports) {
  const std::string program = ResolvedPath(DUMP_TARGET_PATH);
  bool sawProgram = false, sawLibc = false;
  for (const ModuleSnapshot& m : state_->snapshot.modules) {
    // A module without a build-id note passes too: readelf gives "" and Hex of an empty id is "".
    const std::string expected = ReadelfBuildId(m.path);
    EXPECT_EQ(Hex(m.buildId), expected) << m.path;
    if (m.path == program) sawProgram = true;
    if (m.path.find("/libc.so.6") != std::string::npos) sawLibc = true;
  }
  EXPECT_TRUE(sawProgram) << program;
  EXPECT_TRUE(sawLibc);
}

TEST_F(CaptureTest, Obj2yamlReadsEveryStreamThreadAndModule) {
  int status = -1;
  // Only the exit status is checked before the text, so a parse error shows up with obj2yaml's
  // full message.
  const std::string yaml = test::RunCommand(std::string(OBJ2YAML) + " " + state_->dumpPath + " 2>&1", &status);
  ASSERT_EQ(status, 0) << yaml;
  for (const char* stream : {"Type:            SystemInfo", "Type:            ThreadList",
                             "Type:            ModuleList", "Type:            Exception",
                             "Type:            MemoryList", "Type:            LinuxMaps",
                             "Type:            LinuxProcStatus", "Type:            LinuxCMDLine",
                             "Type:            LinuxAuxv"}) {
    EXPECT_NE(yaml.find(stream), std::string::npos) << stream << "\n" << yaml.substr(0, 4000);
  }
  // No stream named LinuxEnviron may be written at all.
  EXPECT_EQ(yaml.find("LinuxEnviron"), std::string::npos);
  EXPECT_NE(yaml.find("Platform ID:     Linux"), std::string::npos);
  for (const ThreadSnapshot& t : state_->snapshot.threads) {
    EXPECT_NE(yaml.find("Thread Id:       0x" + [&] {
                char b[16];
                // Thread ids appear in uppercase hex with no leading zeros, e.g. tid 4660 as
                // "0x1234".
                std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(t.tid));
                return std::string(b);
              }()),
              std::string::npos)
        << "thread " << t.tid;
  }
  const std::string program = ResolvedPath(DUMP_TARGET_PATH);
  // Picks the first module whose path contains "/libc.so.6"; if there is none, the empty path
  // makes the build-id assertion below fail.
  const std::string libc = [&] {
    for (const ModuleSnapshot& m : state_->snapshot.modules)
      if (m.path.find("/libc.so.6") != std::string::npos) return m.path;
    return std::string();
  }();
  for (const std::string& path : {program, libc}) {
    const std::string id = ReadelfBuildId(path);
    ASSERT_FALSE(id.empty()) << path;
    // The module's name, then its CodeView record: the ELF signature and the id.
    const std::size_t at = yaml.find("Module Name:     '" + path + "'");
    ASSERT_NE(at, std::string::npos) << path << "\n" << yaml.substr(0, 4000);
    const std::size_t cv = yaml.find("CodeView Record: ", at);
    ASSERT_NE(cv, std::string::npos);
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t end = yaml.find('\n', cv);
    // "CodeView Record: " is 17 characters long. The rest of the line must be exactly the
    // signature plus the uppercase id, so any extra bytes fail.
    EXPECT_EQ(yaml.substr(cv + 17, end - cv - 17), "4C457042" + upper) << path;
  }
}

TEST_F(CaptureTest, LldbUnwindsEveryThreadToTheKnownFunctions) {
  const std::string out = test::RunCommand(std::string(LLDB) + " -b -c " + state_->dumpPath + " " +
                                           DUMP_TARGET_PATH + " -o 'bt all' 2>&1");
  // The crashing thread comes first and stops in the faulting function,
  // reached from main through the recursion.
  const std::size_t first = out.find("thread #1");
  // The crashing thread's section runs from "thread #1" up to "thread #2".
  const std::size_t second = out.find("thread #2");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  const std::string crashing = out.substr(first, second - first);
  EXPECT_NE(crashing.find("SIGSEGV"), std::string::npos) << crashing;
  // Frame 0 is the faulting instruction itself, not the handler the thread sits in.
  const std::size_t top = crashing.find("frame #0: 0x");
  ASSERT_NE(top, std::string::npos) << crashing;
  const std::string topLine = crashing.substr(top, crashing.find('\n', top) - top);
  EXPECT_NE(topLine.find("dump_target`"), std::string::npos) << topLine;
  EXPECT_NE(topLine.find("DumpTargetCrashSite(depth=0)"), std::string::npos) << topLine;
  // The target enters at depth 2, so the depth-2 frame must still be unwound above the depth-0
  // fault.
  EXPECT_NE(crashing.find("DumpTargetCrashSite(depth=2)"), std::string::npos) << crashing;
  EXPECT_NE(crashing.find("`main("), std::string::npos) << crashing;
  std::size_t parked = 0;
  for (std::size_t at = out.find("DumpTargetParkedWorker"); at != std::string::npos;
       at = out.find("DumpTargetParkedWorker", at + 1)) {
    ++parked;
  }
  // Counted across all threads: each parked worker shows the function once, so the total equals
  // the number of workers.
  EXPECT_EQ(parked, static_cast<std::size_t>(kWorkers)) << out;
}

TEST_F(CaptureTest, TheEnvironmentNeverReachesTheDump) {
  const std::vector<std::uint8_t> dump = DumpBytes();
  // A trivially small file would pass the absence checks below without proving anything.
  ASSERT_GT(dump.size(), 1000u);
  const std::string bytes(dump.begin(), dump.end());
  EXPECT_EQ(bytes.find(kMarker), std::string::npos);
  // This variable name must be absent from the dump as well.
  EXPECT_EQ(bytes.find("BUGPOST_DUMP_TEST_SECRET"), std::string::npos);
  // The process stack itself is there: the marker's absence means scrubbing, not omission.
  EXPECT_NE(bytes.find(std::string(DUMP_TARGET_PATH) + ' ' + std::to_string(kWorkers) + ' '), std::string::npos);
}

}  // namespace
}  // namespace bp::dump
