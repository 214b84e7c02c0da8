// A small minidump reader for the tests. It reads fields at the format's
// byte offsets itself rather than through the writer's records, so that a
// layout slip in the writer shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bp::dump::test {

struct Span {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};

class MinidumpReader {
 public:
  // False, with a reason, unless the header and every directory entry are sound.
  bool Parse(std::vector<std::uint8_t> file, std::string& why);

  std::uint32_t U32(std::uint64_t at) const;
  std::uint64_t U64(std::uint64_t at) const;
  std::vector<std::uint8_t> Bytes(Span span) const;
  // A length-prefixed UTF-16 string, narrowed (ASCII only) for comparison.
  std::string String(std::uint32_t rva) const;
  bool InBounds(Span span) const { return std::uint64_t{span.rva} + span.size <= file_.size(); }

  const std::map<std::uint32_t, Span>& streams() const { return streams_; }
  std::uint32_t streamCount() const { return streamCount_; }
  const std::vector<std::uint8_t>& file() const { return file_; }

 private:
  std::vector<std::uint8_t> file_;
  std::map<std::uint32_t, Span> streams_;
  std::uint32_t streamCount_ = 0;
};

}  // namespace bp::dump::test
