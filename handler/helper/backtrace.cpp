/*
 * Uses libdwfl to list a stopped process's mapped modules and unwind each thread's stack. Each
 * frame becomes a Frame with its module, demangled function, offset and source line where known.
 * UnwindStoppedProcess reports the modules, attaches to the already-stopped threads, then walks
 * threads through OnThread and each thread's frames through OnFrame. ThreadWalk and ProcessWalk
 * carry the Dwfl handle and the output through the callbacks' void pointer. FirstCrashFrame and
 * DescribeFrame then work on the collected frames.
 */
#include "handler/helper/backtrace.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bp::helper {
namespace {

// These caps bound the output for a corrupted stack or a huge process: at most 128 frames per
// thread and 4096 threads.
constexpr size_t kMaxFrames = 128;
constexpr size_t kMaxThreads = 4096;

struct DwflDeleter {
  void operator()(Dwfl* dwfl) const { dwfl_end(dwfl); }
};

std::string Demangle(const char* name) {
  if (name == nullptr) return {};
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence free as the deleter; a name it cannot demangle
  // is returned unchanged.
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// Each byte becomes two lower-case hex digits, high nibble first, so 0xAB gives ab.
std::string Hex(const unsigned char* bytes, int length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < length; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xf]);
  }
  return out;
}

void Symbolise(Dwfl* dwfl, Frame& frame) {
  // A return address points after the call; look up the call itself.
  Dwarf_Addr lookup = frame.activation || frame.pc == 0 ? frame.pc : frame.pc - 1;
  Dwfl_Module* module = dwfl_addrmodule(dwfl, lookup);
  if (module == nullptr) return;
  const char* path = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (path != nullptr) frame.module = path;
  GElf_Off offset = 0;
  GElf_Sym symbol;
  const char* name = dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
  if (name != nullptr) {
    frame.function = Demangle(name);
    // The offset is measured from the real pc: pc 0x1010, looked up at 0x100f with symbol offset
    // 0xf, gives 0x10.
    frame.offset = offset + (frame.pc - lookup);
  }
  if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
    int lineNumber = 0;
    const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
    if (file != nullptr) {
      frame.file = file;
      frame.line = lineNumber;
    }
  }
}

struct ThreadWalk {
  Dwfl* dwfl;
  ThreadBacktrace* trace;
};

int OnFrame(Dwfl_Frame* state, void* arg) {
  auto* walk = static_cast<ThreadWalk*>(arg);
  Frame frame;
  Dwarf_Addr pc = 0;
  bool activation = false;
  // Without a pc nothing further can be unwound, so this thread's walk ends here.
  if (!dwfl_frame_pc(state, &pc, &activation)) return DWARF_CB_ABORT;
  frame.pc = pc;
  frame.activation = activation;
  Symbolise(walk->dwfl, frame);
  walk->trace->frames.push_back(std::move(frame));
  // Aborting at the cap ends this thread's walk and keeps the frames collected so far.
  return walk->trace->frames.size() >= kMaxFrames ? DWARF_CB_ABORT : DWARF_CB_OK;
}

struct ProcessWalk {
  Dwfl* dwfl;
  ProcessBacktrace* out;
};

int OnThread(Dwfl_Thread* thread, void* arg) {
  auto* walk = static_cast<ProcessWalk*>(arg);
  ThreadBacktrace trace;
  trace.tid = dwfl_thread_tid(thread);
  ThreadWalk frames{walk->dwfl, &trace};
  // The outermost frame usually ends in an error ("no matching address range"): that is the end
  // of the stack, not a failure, unless no frame came out at all.
  if (dwfl_thread_getframes(thread, OnFrame, &frames) != 0 && trace.frames.empty())
    trace.error = dwfl_errmsg(-1);
  walk->out->threads.push_back(std::move(trace));
  return walk->out->threads.size() >= kMaxThreads ? DWARF_CB_ABORT : DWARF_CB_OK;
}

int OnModule(Dwfl_Module* module, void**, const char* name, Dwarf_Addr start, void* arg) {
  auto* modules = static_cast<std::vector<ModuleEntry>*>(arg);
  ModuleEntry entry;
  Dwarf_Addr end = 0;
  const char* path = dwfl_module_info(module, nullptr, nullptr, &end, nullptr, nullptr, nullptr, nullptr);
  // Prefers the path libdwfl resolved, then the name it reported the module under, then an empty
  // string.
  entry.path = path ? path : (name ? name : "");
  entry.start = start;
  entry.end = end;
  const unsigned char* bits = nullptr;
  GElf_Addr vaddr = 0;
  int length = dwfl_module_build_id(module, &bits, &vaddr);
  if (length > 0) entry.buildId = Hex(bits, length);
  modules->push_back(std::move(entry));
  return DWARF_CB_OK;
}

}  // namespace

bool UnwindStoppedProcess(pid_t pid, ProcessBacktrace& out, std::string& why) {
  static char* debuginfoPath = nullptr;
  static const Dwfl_Callbacks callbacks = {
      dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debuginfoPath};
  std::unique_ptr<Dwfl, DwflDeleter> dwfl(dwfl_begin(&callbacks));
  if (!dwfl) {
    why = std::string("dwfl_begin: ") + dwfl_errmsg(-1);
    return false;
  }
  dwfl_report_begin(dwfl.get());
  // A positive result is an errno value and a negative one is a libdwfl error, hence the two ways
  // of describing it below.
  int reported = dwfl_linux_proc_report(dwfl.get(), pid);
  dwfl_report_end(dwfl.get(), nullptr, nullptr);
  if (reported != 0) {
    why = "cannot read the process's modules: " + std::string(reported > 0 ? std::strerror(reported) : dwfl_errmsg(-1));
    return false;
  }
  // Modules are collected before attaching, so a failed attach still leaves out.modules filled;
  // OnModule never stops the listing.
  dwfl_getmodules(dwfl.get(), OnModule, &out.modules, 0);
  // The final true tells libdwfl that this process already holds the threads ptrace-stopped, so it
  // does not stop them itself.
  int attached = dwfl_linux_proc_attach(dwfl.get(), pid, true);
  if (attached != 0) {
    why = "cannot unwind: " + std::string(attached > 0 ? std::strerror(attached) : dwfl_errmsg(-1));
    return false;
  }
  ProcessWalk walk{dwfl.get(), &out};
  // A listing that fails after some threads were walked still counts as success and keeps those
  // threads.
  if (dwfl_getthreads(dwfl.get(), OnThread, &walk) < 0 && out.threads.empty()) {
    why = std::string("cannot list threads: ") + dwfl_errmsg(-1);
    return false;
  }
  return true;
}

// Matches the pc exactly. For example, four handler frames followed by the frame at crashPc give
// 4, and the report starts there; with no match the whole stack is kept.
size_t FirstCrashFrame(const std::vector<Frame>& frames, std::uint64_t crashPc) {
  if (crashPc == 0) return 0;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].pc == crashPc) return i;
  return 0;
}

std::string DescribeFrame(const Frame& frame) {
  char pc[32];
  // Pads the pc to 16 hex digits so the columns line up across frames.
  std::snprintf(pc, sizeof pc, "0x%016llx", static_cast<unsigned long long>(frame.pc));
  std::string out = pc;
  out += "  ";
  if (!frame.function.empty()) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(frame.offset));
    out += frame.function + offset;
  } else {
    out += "??";
  }
  if (!frame.module.empty()) out += " (" + frame.module + ")";
  if (!frame.file.empty()) out += " at " + frame.file + ":" + std::to_string(frame.line);
  return out;
}

}  // namespace bp::helper
