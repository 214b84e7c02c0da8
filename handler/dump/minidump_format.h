// The on-disk records of a minidump (little-endian, packed as the format
// lays them out). Only what the writer emits.
#pragma once

#include <cstdint>

namespace bp::dump::md {

constexpr std::uint32_t kSignature = 0x504d444d;  // "MDMP"
// Written into Header.version next to the signature.
constexpr std::uint32_t kVersion = 0xa793;

// Each value tags a Directory entry; the 0x4767 values carry raw /proc text or auxv bytes.
enum StreamType : std::uint32_t {
  kThreadList = 3,
  kModuleList = 4,
  kMemoryList = 5,
  kException = 6,
  kSystemInfo = 7,
  kLinuxProcStatus = 0x47670004,
  kLinuxCmdLine = 0x47670006,
  kLinuxAuxv = 0x47670008,
  kLinuxMaps = 0x47670009,
};

// The value ContextArchitecture returns; it must match the context record that is written.
constexpr std::uint16_t kArchAmd64 = 9;
constexpr std::uint16_t kArchArm64 = 12;
// Written to SystemInfo.platformId.
constexpr std::uint32_t kPlatformLinux = 0x8201;
// CodeView record of an ELF build id: this signature, then the id's bytes.
constexpr std::uint32_t kCvElfBuildId = 0x4270454c;

#pragma pack(push, 1)

// A blob's size and its offset from the start of the file; every reference between records is one
// of these.
struct Location {
  std::uint32_t dataSize;
  std::uint32_t rva;
};

// start is the address the bytes had in the process; memory locates the copy in the file.
struct MemoryDescriptor {
  std::uint64_t start;
  Location memory;
};

// Sits at offset 0, 4+4+4+4+4+4+8 = 32 bytes; directoryRva points to streamCount Directory
// entries.
struct Header {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t streamCount;
  std::uint32_t directoryRva;
  std::uint32_t checksum;
  std::uint32_t timeDateStamp;
  std::uint64_t flags;
};

// One entry per stream: its type tag and where its bytes are.
struct Directory {
  std::uint32_t type;
  Location location;
};

// cpu holds 24 bytes whose meaning depends on the architecture.
struct SystemInfo {
  std::uint16_t processorArchitecture;
  std::uint16_t processorLevel;
  std::uint16_t processorRevision;
  std::uint8_t processorCount;
  std::uint8_t productType;
  std::uint32_t majorVersion;
  std::uint32_t minorVersion;
  std::uint32_t buildNumber;
  std::uint32_t platformId;
  std::uint32_t csdVersionRva;
  std::uint16_t suiteMask;
  std::uint16_t reserved;
  std::uint8_t cpu[24];
};

// 4·4 + 8 + 16 + 8 = 48 bytes; stack locates the copied stack, context the EncodeContext bytes.
struct Thread {
  std::uint32_t threadId;
  std::uint32_t suspendCount;
  std::uint32_t priorityClass;
  std::uint32_t priority;
  std::uint64_t environmentBlock;
  MemoryDescriptor stack;
  Location context;
};

// 8 + 4·4 + 13·4 + 8 + 8 + 16 = 108 bytes; cvRecord locates a kCvElfBuildId record.
struct Module {
  std::uint64_t baseOfImage;
  std::uint32_t sizeOfImage;
  std::uint32_t checksum;
  std::uint32_t timeDateStamp;
  std::uint32_t moduleNameRva;
  std::uint32_t versionInfo[13];
  Location cvRecord;
  Location miscRecord;
  std::uint64_t reserved0;
  std::uint64_t reserved1;
};

// information holds up to 15 values; parameterCount says how many are used.
struct ExceptionStream {
  std::uint32_t threadId;
  std::uint32_t alignment;
  std::uint32_t exceptionCode;
  std::uint32_t exceptionFlags;
  std::uint64_t exceptionRecord;
  std::uint64_t exceptionAddress;
  std::uint32_t parameterCount;
  std::uint32_t unusedAlignment;
  std::uint64_t information[15];
  Location threadContext;
};

// The AMD64 thread context.
struct ContextAmd64 {
  // 48 + 8 + 12 + 4 + 48 + 64 + 64 + 8 + 512 + 416 + 8 + 8 + 16 + 16 = 1232 bytes, as asserted
  // below.
  std::uint64_t homes[6];
  std::uint32_t contextFlags;
  std::uint32_t mxcsr;
  std::uint16_t cs, ds, es, fs, gs, ss;
  std::uint32_t eflags;
  std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
  std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip;
  std::uint8_t fxsave[512];
  std::uint8_t vectorRegisters[26 * 16];
  std::uint64_t vectorControl;
  std::uint64_t debugControl;
  std::uint64_t lastBranchToRip, lastBranchFromRip;
  std::uint64_t lastExceptionToRip, lastExceptionFromRip;
};

// The ARM64 thread context.
struct ContextArm64 {
  // 8 + 248 + 16 + 512 + 8 + 32 + 64 + 8 + 16 = 912 bytes.
  std::uint32_t contextFlags;
  std::uint32_t cpsr;
  std::uint64_t x[31];  // x29 is the frame pointer, x30 the link register
  std::uint64_t sp;
  std::uint64_t pc;
  std::uint8_t v[32 * 16];
  std::uint32_t fpcr;
  std::uint32_t fpsr;
  std::uint32_t bcr[8];
  std::uint64_t bvr[8];
  std::uint32_t wcr[2];
  std::uint64_t wvr[2];
};

#pragma pack(pop)

// These sizes are checked so that an edited field fails the build instead of shifting every later
// offset in the file.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(ContextAmd64) == 1232);
static_assert(sizeof(ContextArm64) == 912);

// Which parts of a context are filled in.
constexpr std::uint32_t kAmd64Full = 0x00100000 | 0x1 | 0x2 | 0x4 | 0x8;  // control, integer, segments, float
// Written to contextFlags; kArm64Full does not mark the debug registers, which stay zero.
constexpr std::uint32_t kArm64Full = 0x00400000 | 0x1 | 0x2 | 0x4;        // control, integer, float

}  // namespace bp::dump::md
