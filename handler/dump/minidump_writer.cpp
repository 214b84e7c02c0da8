// Lays a snapshot out as a minidump: header, stream directory, then the
// streams and the data they point at, all in one buffer written at the end.
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cerrno>
#include <cstring>
#include <ctime>

#include "handler/dump/cpu_context.h"
#include "handler/dump/minidump_format.h"
#include "handler/dump/snapshot.h"
#include "codec/utf.h"

namespace bp::dump {

namespace {

class Layout {
 public:
  // Appends at an 8-byte boundary; returns the offset. Fails past 4 GiB,
  // where the format's 32-bit offsets end.
  std::uint32_t Append(const void* data, std::size_t size) {
    while (bytes_.size() % 8 != 0) bytes_.push_back(0);
    const std::size_t at = bytes_.size();
    if (at + size > UINT32_MAX) {
      overflow_ = true;
      return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return static_cast<std::uint32_t>(at);
  }

  template <typename T>
  std::uint32_t AppendRecord(const T& value) { return Append(&value, sizeof value); }

  void Patch(std::uint32_t at, const void* data, std::size_t size) {
    if (!overflow_) std::memcpy(bytes_.data() + at, data, size);
  }

  // A length-prefixed UTF-16 string with a terminating NUL the length leaves out.
  std::uint32_t AppendString(const std::string& utf8) {
    std::u16string text = bp::codec::ToUtf16(utf8);
    const auto length = static_cast<std::uint32_t>(text.size() * 2);
    text.push_back(u'\0');
    std::vector<std::uint8_t> record(4 + text.size() * 2);
    std::memcpy(record.data(), &length, 4);
    std::memcpy(record.data() + 4, text.data(), text.size() * 2);
    return Append(record.data(), record.size());
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  bool overflow() const { return overflow_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool overflow_ = false;
};

md::Location Place(Layout& out, const void* data, std::size_t size) {
  const std::uint32_t rva = out.Append(data, size);
  return md::Location{static_cast<std::uint32_t>(size), rva};
}

// A list stream: a 32-bit count, then the records.
template <typename T>
md::Location PlaceList(Layout& out, const std::vector<T>& records) {
  std::vector<std::uint8_t> body(4 + records.size() * sizeof(T));
  const auto count = static_cast<std::uint32_t>(records.size());
  std::memcpy(body.data(), &count, 4);
  if (!records.empty()) std::memcpy(body.data() + 4, records.data(), records.size() * sizeof(T));
  return Place(out, body.data(), body.size());
}

md::SystemInfo MakeSystemInfo(Layout& out) {
  md::SystemInfo info;
  std::memset(&info, 0, sizeof info);
  info.processorArchitecture = ContextArchitecture();
  const long cpus = ::sysconf(_SC_NPROCESSORS_CONF);
  info.processorCount = static_cast<std::uint8_t>(cpus > 255 ? 255 : (cpus < 1 ? 1 : cpus));
  info.platformId = md::kPlatformLinux;
  std::string description = "Linux";
  utsname u;
  if (::uname(&u) == 0) {
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    info.majorVersion = major;
    info.minorVersion = minor;
    info.buildNumber = patch;
    description = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
  }
  info.csdVersionRva = out.AppendString(description);
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    std::memcpy(info.cpu, &b, 4);
    std::memcpy(info.cpu + 4, &d, 4);
    std::memcpy(info.cpu + 8, &c, 4);
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    std::memcpy(info.cpu + 12, &a, 4);
    std::memcpy(info.cpu + 16, &d, 4);
    unsigned family = (a >> 8) & 0xf, model = (a >> 4) & 0xf;
    if (family == 0xf) family += (a >> 20) & 0xff;
    if (family == 0x6 || family >= 0xf) model |= ((a >> 16) & 0xf) << 4;
    info.processorLevel = static_cast<std::uint16_t>(family);
    info.processorRevision = static_cast<std::uint16_t>((model << 8) | (a & 0xf));
  }
#endif
  return info;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes, std::string& why) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::string("cannot write the minidump: ") + std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteMinidump(const ProcessSnapshot& snapshot, int fd, std::string& why) {
  Layout out;
  std::vector<md::Directory> directory;
  const auto add = [&directory](std::uint32_t type, md::Location where) {
    directory.push_back(md::Directory{type, where});
  };

  md::Header header{};
  header.signature = md::kSignature;
  header.version = md::kVersion;
  header.timeDateStamp = static_cast<std::uint32_t>(std::time(nullptr));
  out.AppendRecord(header);
  // The directory's size is known up front: one entry per stream below.
  constexpr std::uint32_t kStreams = 9;
  const std::vector<md::Directory> placeholder(kStreams, md::Directory{});
  const std::uint32_t directoryRva = out.Append(placeholder.data(), kStreams * sizeof(md::Directory));

  const md::SystemInfo system = MakeSystemInfo(out);
  add(md::kSystemInfo, Place(out, &system, sizeof system));

  // Thread contexts and stacks first, so that the lists can point at them.
  std::vector<md::Thread> threads;
  std::vector<md::MemoryDescriptor> memory;
  md::Location crashContext{0, 0};
  for (const ThreadSnapshot& t : snapshot.threads) {
    md::Thread rec{};
    rec.threadId = static_cast<std::uint32_t>(t.tid);
    const std::vector<std::uint8_t> context = EncodeContext(t);
    rec.context = Place(out, context.data(), context.size());
    if (t.tid == snapshot.crashTid) crashContext = rec.context;
    if (!t.stack.bytes.empty()) {
      rec.stack.start = t.stack.start;
      rec.stack.memory = Place(out, t.stack.bytes.data(), t.stack.bytes.size());
      memory.push_back(rec.stack);
    }
    threads.push_back(rec);
  }
  add(md::kThreadList, PlaceList(out, threads));

  std::vector<md::Module> modules;
  for (const ModuleSnapshot& m : snapshot.modules) {
    md::Module rec{};
    rec.baseOfImage = m.base;
    rec.sizeOfImage = static_cast<std::uint32_t>(m.size > UINT32_MAX ? UINT32_MAX : m.size);
    rec.moduleNameRva = out.AppendString(m.path);
    std::vector<std::uint8_t> cv(4 + m.buildId.size());
    std::memcpy(cv.data(), &md::kCvElfBuildId, 4);
    if (!m.buildId.empty()) std::memcpy(cv.data() + 4, m.buildId.data(), m.buildId.size());
    rec.cvRecord = Place(out, cv.data(), cv.size());
    modules.push_back(rec);
  }
  add(md::kModuleList, PlaceList(out, modules));

  md::ExceptionStream exception{};
  exception.threadId = static_cast<std::uint32_t>(snapshot.crashTid);
  exception.exceptionCode = static_cast<std::uint32_t>(snapshot.signal);
  exception.exceptionFlags = static_cast<std::uint32_t>(snapshot.signalCode);
  exception.exceptionAddress = snapshot.faultAddress;
  exception.threadContext = crashContext;
  add(md::kException, Place(out, &exception, sizeof exception));

  add(md::kMemoryList, PlaceList(out, memory));
  add(md::kLinuxMaps, Place(out, snapshot.maps.data(), snapshot.maps.size()));
  add(md::kLinuxProcStatus, Place(out, snapshot.status.data(), snapshot.status.size()));
  add(md::kLinuxCmdLine, Place(out, snapshot.cmdline.data(), snapshot.cmdline.size()));
  add(md::kLinuxAuxv, Place(out, snapshot.auxv.data(), snapshot.auxv.size()));

  if (directory.size() != kStreams) {
    why = "stream directory miscounted";
    return false;
  }
  if (out.overflow()) {
    why = "the minidump would exceed 4 GiB";
    return false;
  }
  header.streamCount = static_cast<std::uint32_t>(directory.size());
  header.directoryRva = directoryRva;
  out.Patch(0, &header, sizeof header);
  out.Patch(directoryRva, directory.data(), directory.size() * sizeof(md::Directory));
  return WriteAll(fd, out.bytes(), why);
}

}  // namespace bp::dump
