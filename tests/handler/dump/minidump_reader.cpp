/*
 * Parses a minidump image held in memory and offers bounds-checked little-endian reads over it.
 * Parse takes the bytes, checks the header, and records each directory entry in a map from stream
 * type to Span. U32, U64, Bytes and String then read from that same stored buffer by file offset.
 */
#include "tests/handler/dump/minidump_reader.h"

#include <cstring>

namespace bp::dump::test {

std::uint32_t MinidumpReader::U32(std::uint64_t at) const {
  // A read past the end returns a fixed sentinel instead of reaching outside the buffer.
  if (at + 4 > file_.size()) return 0xdeadbeef;
  // The top byte is widened to unsigned first, so shifting it by 24 cannot overflow int.
  return file_[at] | file_[at + 1] << 8 | file_[at + 2] << 16 | static_cast<std::uint32_t>(file_[at + 3]) << 24;
}

std::uint64_t MinidumpReader::U64(std::uint64_t at) const {
  return U32(at) | static_cast<std::uint64_t>(U32(at + 4)) << 32;
}

std::vector<std::uint8_t> MinidumpReader::Bytes(Span span) const {
  if (!InBounds(span)) return {};
  return {file_.begin() + span.rva, file_.begin() + span.rva + span.size};
}

std::string MinidumpReader::String(std::uint32_t rva) const {
  const std::uint32_t length = U32(rva);
  std::string out;
  // length counts bytes of UTF-16, so it must be even; a length of 6 holds three code units, read
  // from rva+4.
  if (length % 2 != 0 || std::uint64_t{rva} + 4 + length > file_.size()) return "<bad string>";
  for (std::uint32_t i = 0; i < length; i += 2) {
    const unsigned unit = file_[rva + 4 + i] | file_[rva + 5 + i] << 8;
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

bool MinidumpReader::Parse(std::vector<std::uint8_t> file, std::string& why) {
  file_ = std::move(file);
  if (file_.size() < 32 || std::memcmp(file_.data(), "MDMP", 4) != 0) {
    why = "no MDMP header";
    return false;
  }
  if ((U32(4) & 0xffff) != 0xa793) {
    why = "wrong version";
    return false;
  }
  streamCount_ = U32(8);
  const std::uint32_t dir = U32(12);
  // Each directory entry is 12 bytes, and the sum is done in 64 bits so it cannot wrap; for
  // example, a directory at 32 with 3 streams needs at least 68 bytes.
  if (std::uint64_t{dir} + std::uint64_t{streamCount_} * 12 > file_.size()) {
    why = "directory out of bounds";
    return false;
  }
  for (std::uint32_t i = 0; i < streamCount_; ++i) {
    const std::uint32_t type = U32(dir + i * 12);
    // The entry holds the type at +0, the size at +4 and the RVA at +8, in the same order as
    // Span's fields.
    const Span span{U32(dir + i * 12 + 4), U32(dir + i * 12 + 8)};
    if (!InBounds(span)) {
      why = "stream " + std::to_string(type) + " out of bounds";
      return false;
    }
    // A second entry of the same type is refused, because the map keeps one Span per type.
    if (!streams_.emplace(type, span).second) {
      why = "stream " + std::to_string(type) + " twice";
      return false;
    }
  }
  return true;
}

}  // namespace bp::dump::test
