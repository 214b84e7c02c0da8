#include "handler/dump/modules.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace bp::dump {

namespace {

constexpr std::size_t kMaxNotes = 64 * 1024;

std::uint64_t Align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Reads bytes either from the live image or from the file on disk.
struct ImageSource {
  pid_t pid;
  std::uint64_t base;
  int fd;  // >= 0: read the file instead

  bool Read(std::uint64_t offsetOrAddress, void* out, std::size_t size) const {
    if (fd >= 0) {
      return ::pread(fd, out, size, static_cast<off_t>(offsetOrAddress)) == static_cast<ssize_t>(size);
    }
    return ReadRemote(pid, offsetOrAddress, out, size) == size;
  }
};

// Walks PT_NOTE segments; in memory they sit at bias + p_vaddr, in the file at p_offset.
std::vector<std::uint8_t> BuildIdFrom(const ImageSource& src) {
  Elf64_Ehdr eh;
  const std::uint64_t headerAt = src.fd >= 0 ? 0 : src.base;
  if (!src.Read(headerAt, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum > 512) {
    return {};
  }
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  if (!src.Read(headerAt + eh.e_phoff, ph.data(), ph.size() * sizeof(Elf64_Phdr))) return {};
  std::uint64_t bias = 0;
  for (const Elf64_Phdr& p : ph) {
    if (p.p_type == PT_LOAD) {
      bias = src.base - (p.p_vaddr & ~(p.p_align ? p.p_align - 1 : 0));
      break;
    }
  }
  for (const Elf64_Phdr& p : ph) {
    if (p.p_type != PT_NOTE || p.p_filesz == 0 || p.p_filesz > kMaxNotes) continue;
    std::vector<std::uint8_t> notes(p.p_filesz);
    const std::uint64_t at = src.fd >= 0 ? p.p_offset : bias + p.p_vaddr;
    if (!src.Read(at, notes.data(), notes.size())) continue;
    std::vector<std::uint8_t> id = FindBuildIdNote(notes.data(), notes.size());
    if (!id.empty()) return id;
  }
  return {};
}

bool IsElfImage(pid_t pid, std::uint64_t address) {
  unsigned char magic[SELFMAG];
  return ReadRemote(pid, address, magic, sizeof magic) == sizeof magic &&
         std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

}  // namespace

std::vector<std::uint8_t> FindBuildIdNote(const std::uint8_t* notes, std::size_t size) {
  std::size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= size) {
    Elf64_Nhdr nh;
    std::memcpy(&nh, notes + at, sizeof nh);
    const std::uint64_t nameAt = at + sizeof nh;
    const std::uint64_t descAt = nameAt + Align4(nh.n_namesz);
    const std::uint64_t next = descAt + Align4(nh.n_descsz);
    if (descAt + nh.n_descsz > size) break;
    if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && std::memcmp(notes + nameAt, "GNU", 4) == 0) {
      return {notes + descAt, notes + descAt + nh.n_descsz};
    }
    at = static_cast<std::size_t>(next);
  }
  return {};
}

std::vector<ModuleSnapshot> CollectModules(pid_t pid, const std::vector<Mapping>& maps) {
  std::vector<ModuleSnapshot> modules;
  const Mapping* first = nullptr;  // mapping that opened the current module
  for (const Mapping& m : maps) {
    if (m.path.empty() || m.path[0] != '/' || m.inode == 0) {
      continue;  // anonymous memory between segments (.bss) does not end a module
    }
    if (first && m.path == first->path && m.inode == first->inode && m.offset != 0) {
      modules.back().size = m.end - modules.back().base;
      continue;
    }
    first = nullptr;
    if (m.offset != 0 || !m.readable || !IsElfImage(pid, m.start)) continue;
    first = &m;
    ModuleSnapshot mod;
    mod.path = m.path;
    mod.base = m.start;
    mod.size = m.end - m.start;
    mod.buildId = BuildIdFrom(ImageSource{pid, m.start, -1});
    if (mod.buildId.empty()) {
      // The notes may lie in a page the process never mapped; the file has them.
      const int fd = ::open(m.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        mod.buildId = BuildIdFrom(ImageSource{pid, m.start, fd});
        ::close(fd);
      }
    }
    modules.push_back(std::move(mod));
  }
  return modules;
}

}  // namespace bp::dump
