// The minidump writer and the parsers behind the capture, on made-up input.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "handler/dump/modules.h"
#include "handler/dump/proc_files.h"
#include "handler/dump/signal_context.h"
#include "handler/dump/snapshot.h"
#include "handler/dump/stack_memory.h"
#include "codec/utf.h"
#include "tests/handler/dump/minidump_reader.h"

namespace bp::dump {
namespace {

using test::MinidumpReader;
using test::Span;

std::vector<std::uint8_t> WriteToMemory(const ProcessSnapshot& s) {
  std::FILE* f = std::tmpfile();
  std::string why;
  // The writer gets only the descriptor, not the FILE, so nothing sits in the FILE's buffer.
  EXPECT_TRUE(WriteMinidump(s, fileno(f), why)) << why;
  std::fflush(f);
  // ftell reads the shared descriptor's offset, so the vector is sized to where the writer left
  // that offset.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

ProcessSnapshot MadeUpSnapshot() {
  ProcessSnapshot s;
  s.pid = 100;
  s.crashTid = 101;
  s.signal = 11;
  // 2 is the si_code the Exception stream must carry at offset 12.
  s.signalCode = 2;
  s.faultAddress = 0xdead0000;
  ThreadSnapshot crashing;
  crashing.tid = 101;
  ThreadSnapshot other;
  other.tid = 102;
#if defined(__x86_64__)
  crashing.regs.rip = 0x401234;
  crashing.regs.rsp = 0x7ff0;
  crashing.regs.rbp = 0x8000;
  crashing.regs.r15 = 0x1515;
  crashing.fpregs.mxcsr = 0x1f80;
  other.regs.rip = 0x405678;
#endif
  crashing.stack.start = 0x7f70;
  // 300 bytes with a changing pattern (i * 7, wrapping at 256), so a copy from the wrong offset or
  // of the wrong length fails the comparison.
  for (int i = 0; i < 300; ++i) crashing.stack.bytes.push_back(static_cast<std::uint8_t>(i * 7));
  s.threads = {crashing, other};  // the second has no stack
  s.modules = {{"/opt/app/bin/app", 0x400000, 0x3000, {0xde, 0xad, 0xbe, 0xef, 0x01}},
               {"/opt/\xe4\xba\xa7\xe5\x93\x81/libx.so", 0x7f0000000000, 0x10000, {}}};
  s.maps = "00400000-00403000 r-xp 00000000 08:01 12 /opt/app/bin/app\n";
  s.status = "Name:\tapp\nState:\tS (sleeping)\n";
  // The length is given explicitly because the C-string constructor would stop at the first NUL.
  s.cmdline = std::string("app\0--flag\0", 11);
  // 16 bytes: two 8-byte little-endian values.
  s.auxv = {6, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0};
  return s;
}

TEST(MinidumpWriterTest, EveryStreamHoldsWhatTheSnapshotSays) {
  const ProcessSnapshot s = MadeUpSnapshot();
  MinidumpReader md;
  std::string why;
  ASSERT_TRUE(md.Parse(WriteToMemory(s), why)) << why;

  std::vector<std::uint32_t> types;
  for (const auto& [type, span] : md.streams()) types.push_back(type);
  // Directory order as the writer emits it. The reads below show the mapping: 3 is threads, 4
  // modules, 5 memory, 6 exception and 7 system info. 0x47670004 is status, 0x47670006 cmdline,
  // 0x47670008 auxv and 0x47670009 maps.
  EXPECT_EQ(types, (std::vector<std::uint32_t>{3, 4, 5, 6, 7, 0x47670004, 0x47670006, 0x47670008, 0x47670009}));
  // The count matching the number of distinct types means no two directory entries share a type.
  EXPECT_EQ(md.streamCount(), types.size());

  // System information: architecture, Linux platform, a readable description.
  const Span sys = md.streams().at(7);
  ASSERT_EQ(sys.size, 56u);
#if defined(__x86_64__)
  EXPECT_EQ(md.U32(sys.rva) & 0xffff, 9u);
#endif
  EXPECT_EQ(md.U32(sys.rva + 20), 0x8201u);
  // The 32-bit value at offset 24 is the location of a string, which must begin with "Linux ".
  EXPECT_EQ(md.String(md.U32(sys.rva + 24)).rfind("Linux ", 0), 0u);

  // Threads: ids in order, contexts, the crashing thread's stack.
  const Span threads = md.streams().at(3);
  ASSERT_EQ(md.U32(threads.rva), 2u);
  // A 4-byte count followed by one 48-byte entry per thread: 4 + 2 * 48 = 100.
  ASSERT_EQ(threads.size, 4u + 2 * 48);
  const std::uint32_t t0 = threads.rva + 4, t1 = t0 + 48;
  EXPECT_EQ(md.U32(t0), 101u);
  EXPECT_EQ(md.U32(t1), 102u);
  // Offset 24 of an entry holds the stack start; offsets 32/36 hold the stack's size and location,
  // and 40/44 those of its context.
  EXPECT_EQ(md.U64(t0 + 24), 0x7f70u);
  const Span stack{md.U32(t0 + 32), md.U32(t0 + 36)};
  EXPECT_EQ(md.Bytes(stack), s.threads[0].stack.bytes);
  EXPECT_EQ(md.U32(t1 + 32), 0u) << "a thread without stack memory gets an empty descriptor";
  const Span context{md.U32(t0 + 40), md.U32(t0 + 44)};
  ASSERT_TRUE(md.InBounds(context));
#if defined(__x86_64__)
  ASSERT_EQ(context.size, 1232u);
  EXPECT_EQ(md.U32(context.rva + 0x30), 0x0010000fu);  // AMD64: control, integer, segments, float
  EXPECT_EQ(md.U32(context.rva + 0x34), 0x1f80u);      // mxcsr
  EXPECT_EQ(md.U64(context.rva + 0x98), 0x7ff0u);      // rsp
  EXPECT_EQ(md.U64(context.rva + 0xa0), 0x8000u);      // rbp
  EXPECT_EQ(md.U64(context.rva + 0xf0), 0x1515u);      // r15
  EXPECT_EQ(md.U64(context.rva + 0xf8), 0x401234u);    // rip
  // The second thread's context has its own rip at the same offset.
  EXPECT_EQ(md.U64(md.U32(t1 + 44) + 0xf8), 0x405678u);
#endif

  // Memory list: just the one stack, pointing at the same bytes.
  const Span memory = md.streams().at(5);
  ASSERT_EQ(md.U32(memory.rva), 1u);
  EXPECT_EQ(md.U64(memory.rva + 4), 0x7f70u);
  EXPECT_EQ(md.U32(memory.rva + 12), stack.size);
  // The memory entry points at the same location as the thread's stack descriptor, so the bytes
  // are stored once and referenced twice.
  EXPECT_EQ(md.U32(memory.rva + 16), stack.rva);

  // Modules: base, size, UTF-16 name, build id as a CodeView record.
  const Span modules = md.streams().at(4);
  ASSERT_EQ(md.U32(modules.rva), 2u);
  // Module entries are 108 bytes each. Offset 8 holds the size, 20 the name's location, and 76/80
  // the CodeView record's size and location.
  const std::uint32_t m0 = modules.rva + 4, m1 = m0 + 108;
  EXPECT_EQ(md.U64(m0), 0x400000u);
  EXPECT_EQ(md.U32(m0 + 8), 0x3000u);
  EXPECT_EQ(md.String(md.U32(m0 + 20)), "/opt/app/bin/app");
  // The record is the four bytes 'L','E','p','B' followed by the build id verbatim.
  EXPECT_EQ(md.Bytes(Span{md.U32(m0 + 76), md.U32(m0 + 80)}),
            (std::vector<std::uint8_t>{'L', 'E', 'p', 'B', 0xde, 0xad, 0xbe, 0xef, 0x01}));
  EXPECT_EQ(md.String(md.U32(m1 + 20)), "/opt/?" "?/libx.so") << "two CJK characters, one UTF-16 unit each";
  // A module with no build id still gets a record holding just the signature, read here as one
  // little-endian 32-bit value.
  EXPECT_EQ(md.U32(md.U32(m1 + 80)), 0x4270454cu);

  // Exception: signal, si_code, fault address, and the crashing thread's context.
  const Span exc = md.streams().at(6);
  // The thread id is at offset 0, the signal as the exception code at 8, the si_code at 12 and the
  // fault address at 24.
  ASSERT_EQ(exc.size, 168u);
  EXPECT_EQ(md.U32(exc.rva), 101u);
  EXPECT_EQ(md.U32(exc.rva + 8), 11u);
  EXPECT_EQ(md.U32(exc.rva + 12), 2u);
  EXPECT_EQ(md.U64(exc.rva + 24), 0xdead0000u);
  EXPECT_EQ(md.U32(exc.rva + 160), context.size);
  // The exception stream reuses the crashing thread's context rather than writing a second copy.
  EXPECT_EQ(md.U32(exc.rva + 164), context.rva);

  // The Linux streams carry the /proc texts unchanged.
  const auto text = [&](std::uint32_t type) {
    const std::vector<std::uint8_t> b = md.Bytes(md.streams().at(type));
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(text(0x47670009), s.maps);
  EXPECT_EQ(text(0x47670004), s.status);
  EXPECT_EQ(text(0x47670006), s.cmdline);
  EXPECT_EQ(md.Bytes(md.streams().at(0x47670008)), s.auxv);
}

TEST(MinidumpWriterTest, AFailedWriteIsReported) {
  // A descriptor opened read-only rejects writes, so the writer must fail and say so.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string why;
  EXPECT_FALSE(WriteMinidump(MadeUpSnapshot(), fd, why));
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  ::close(fd);
}

TEST(ParseMapsTest, Lines) {
  // The cases cover paths with spaces kept whole, an anonymous mapping with an empty path, a
  // garbage line that is dropped (six lines give five mappings), and a "(deleted)" suffix that is
  // kept.
  const std::vector<Mapping> maps = ParseMaps(
      "55d0c8a00000-55d0c8a01000 r--p 00000000 08:01 1234 /usr/bin/my prog\n"
      "55d0c8a01000-55d0c8a02000 r-xp 00001000 08:01 1234 /usr/bin/my prog\n"
      "7ffd1000-7ffd2000 rw-p 00000000 00:00 0                          [stack]\n"
      "7f0000000000-7f0000001000 ---p 00000000 00:00 0 \n"
      "garbage line\n"
      "7f0000002000-7f0000003000 r--p 00000000 08:01 99 /lib/x.so (deleted)");
  ASSERT_EQ(maps.size(), 5u);
  EXPECT_EQ(maps[0].start, 0x55d0c8a00000u);
  EXPECT_EQ(maps[0].path, "/usr/bin/my prog");
  EXPECT_EQ(maps[0].inode, 1234u);
  EXPECT_TRUE(maps[1].executable);
  EXPECT_EQ(maps[1].offset, 0x1000u);
  EXPECT_EQ(maps[2].path, "[stack]");
  EXPECT_FALSE(maps[3].readable);
  EXPECT_EQ(maps[3].path, "");
  EXPECT_EQ(maps[4].path, "/lib/x.so (deleted)");
  EXPECT_EQ(FindMapping(maps, 0x7ffd1fff), &maps[2]);
  // Mapping ends are exclusive: 0x7ffd1fff is inside the stack mapping and 0x7ffd2000 is not.
  EXPECT_EQ(FindMapping(maps, 0x7ffd2000), nullptr);
}

TEST(EnvironmentBoundsTest, Cases) {
  // 49 fields after the name, then env_start and env_end.
  std::string fields;
  // The pid and the name are fields 1 and 2, and each field from 3 to 49 holds its own position
  // number. Cases then append fields 50 to 52.
  for (int i = 3; i <= 49; ++i) fields += " " + std::to_string(i);
  struct Case {
    std::string stat;
    bool found;
    std::uint64_t start, end;
  } cases[] = {
      {"42 (app)" + fields + " 1000 2000 0", true, 1000, 2000},
      {"42 (a) b (c))" + fields + " 140737 140999 0", true, 140737, 140999},  // ')' in the name
      {"42 (app)" + fields, false, 0, 0},                                      // an old kernel
      {"42 (app)" + fields + " 0 0 0", false, 0, 0},
      {"no parenthesis", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t start = 0, end = 0;
    EXPECT_EQ(EnvironmentBounds(c.stat, start, end), c.found) << c.stat;
    if (c.found) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    }
  }
  // The arguments are the two fields before.
  std::uint64_t start = 0, end = 0;
  ASSERT_TRUE(ArgumentBounds("42 (app)" + fields + " 1000 2000 0", start, end));
  // Fields 48 and 49 hold their own numbers, so the argument bounds come out as 48 and 49.
  EXPECT_EQ(start, 48u);
  EXPECT_EQ(end, 49u);
}

TEST(StackRangeTest, Cases) {
  // A thread stack under its guard page, a gap, then the process stack.
  const std::vector<Mapping> maps = ParseMaps(
      "7f0000000000-7f0000001000 ---p 00000000 00:00 0\n"
      "7f0000001000-7f0000801000 rw-p 00000000 00:00 0\n"
      "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0 [stack]\n");
  // The cases show the rule. The start is sp minus kRedZone, clipped to the mapping's start; the
  // end is that start plus kMaxStackBytes, capped at the mapping's end. An sp in the guard page or
  // in a gap just below a mapping is resolved to the mapping above.
  constexpr std::uint64_t kThread = 0x7f0000001000, kThreadEnd = 0x7f0000801000, kMain = 0x7ffd00000000;
  struct Case {
    const char* what;
    std::uint64_t sp;
    bool found;
    std::uint64_t start, end;
  } cases[] = {
      {"near the top", kThreadEnd - 0x100, true, kThreadEnd - 0x100 - kRedZone, kThreadEnd},
      {"deep: capped", kThread + 0x10000, true, kThread + 0x10000 - kRedZone, kThread + 0x10000 - kRedZone + kMaxStackBytes},
      {"red zone clipped at the bottom", kThread + 8, true, kThread, kThread + kMaxStackBytes},
      {"overflowed into the guard page", kThread - 0x10, true, kThread, kThread + kMaxStackBytes},
      {"overflowed into the gap below the stack", kMain - 0x800, true, kMain, kMain + 0x21000},
      {"far below anything", kMain - 0x100000, false, 0, 0},
      {"above everything", 0x7fff00000000, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t start = 0, end = 0;
    EXPECT_EQ(StackRange(maps, c.sp, start, end), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(start, c.start) << c.what;
      EXPECT_EQ(end, c.end) << c.what;
    }
  }
}

TEST(ScrubEnvironmentTest, Cases) {
  struct Case {
    const char* what;
    std::uint64_t envStart, envEnd;
    std::string expected;  // region "abcdefgh" at 100, '.' where zeroed
  } cases[] = {
      {"inside", 102, 105, "ab...fgh"},
      {"over the top", 106, 200, "abcdef.."},
      {"over the bottom", 50, 101, ".bcdefgh"},
      {"all of it", 0, 1000, "........"},
      {"above", 108, 200, "abcdefgh"},
      {"below", 50, 100, "abcdefgh"},
  };
  for (const Case& c : cases) {
    MemoryRegion region{100, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}};
    // Zeroes the overlap of the end-exclusive range [envStart, envEnd) with the region [100, 108).
    // For example, 102 to 105 clears offsets 2, 3 and 4, and 50 to 100 clears nothing.
    ScrubEnvironment(region, c.envStart, c.envEnd);
    std::string got(region.bytes.begin(), region.bytes.end());
    // NULs are shown as '.' so expected and actual values read as plain text.
    for (char& ch : got) ch = ch == '\0' ? '.' : ch;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

std::vector<std::uint8_t> Note(std::uint32_t type, const std::string& name, std::vector<std::uint8_t> desc) {
  // namesz counts the name's terminating NUL; descsz is the raw id length.
  Elf64_Nhdr h{static_cast<Elf64_Word>(name.size() + 1), static_cast<Elf64_Word>(desc.size()), type};
  const auto pad = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  // Name and descriptor are each padded to 4 bytes. "GNU" with a 7-byte id gives 12 + 4 + 8 = 24
  // bytes.
  std::vector<std::uint8_t> out(sizeof h + pad(name.size() + 1) + pad(desc.size()), 0);
  std::memcpy(out.data(), &h, sizeof h);
  // Only the name's characters are copied; the zero-filled buffer supplies its NUL.
  std::memcpy(out.data() + sizeof h, name.c_str(), name.size());
  if (!desc.empty()) std::memcpy(out.data() + sizeof h + pad(name.size() + 1), desc.data(), desc.size());
  return out;
}

TEST(FindBuildIdNoteTest, Cases) {
  const std::vector<std::uint8_t> id = {1, 2, 3, 4, 5, 6, 7};
  const auto join = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  std::vector<std::uint8_t> truncated = Note(NT_GNU_BUILD_ID, "GNU", id);
  // 24 - 4 = 20 bytes, while header, name and the 7-byte id need 23, so the id no longer fits.
  for (int i = 0; i < 4; ++i) truncated.pop_back();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> notes;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"alone", Note(NT_GNU_BUILD_ID, "GNU", id), id},
      {"after an ABI tag", join({Note(1, "GNU", {0, 0, 0, 0, 3, 0, 0, 0}), Note(NT_GNU_BUILD_ID, "GNU", id)}), id},
      {"another vendor's type 3", Note(NT_GNU_BUILD_ID, "Go", id), {}},
      {"cut short", truncated, {}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBuildIdNote(c.notes.data(), c.notes.size()), c.expected) << c.what;
  }
}

// Module paths reach the minidump as UTF-16 through the codec: a path of any bytes still gives a
// string, with each malformed piece as one U+FFFD.
TEST(Utf8ToUtf16Test, Cases) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"/usr/lib/libc.so.6", u"/usr/lib/libc.so.6"},
      {"\xe7\xa8\x8b\xe5\xba\x8f", u"\u7a0b\u5e8f"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"a\xffz", u"a\ufffdz"},
      {"a\xe7\xa8", u"a\ufffd"},               // cut short at the end
      {"\xc0\xaf", u"\ufffd\ufffd"},           // overlong: no lead byte, then a stray continuation
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},  // an encoded surrogate: three pieces
  };
  // Each case compares the full UTF-16 result, so an extra or missing U+FFFD fails it.
  for (const Case& c : cases) EXPECT_EQ(bp::codec::ToUtf16(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace bp::dump
