#include "platform/win32/kernel/cmdline.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/utf.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/file.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Quotes an argument so the backslash-and-quote rules give it back unchanged.
std::u16string Quote(const std::u16string& arg) {
  bool plain = !arg.empty();
  for (char16_t c : arg)
    if (IsBlank(c) || c == u'"' || c == u'\n' || c == u'\v') plain = false;
  if (plain) return arg;
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    if (c == u'"') {
      out.append(slashes * 2 + 1, u'\\');
    } else {
      out.append(slashes, u'\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, u'\\');  // they stand before the closing quote
  out.push_back(u'"');
  return out;
}

// Empty when the link cannot be read.
std::u16string ProgramPath() {
  std::error_code error;
  return bp::codec::ToUtf16(std::filesystem::read_symlink("/proc/self/exe", error).string());
}

// The program name is split like every other argument: the line is ours, made by Quote.
std::vector<std::u16string> Split(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0, n = line.size();
  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      if (line[i] == u'\\') {
        size_t slashes = 0;
        while (i < n && line[i] == u'\\') ++slashes, ++i;
        if (i < n && line[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg.push_back(u'"');
            ++i;
          }
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(line[i++]);
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace

LPWSTR GetCommandLineW() {
  // Read once and never freed, so the pointer stays good for every thread until the end.
  static std::u16string* line = [] {
    auto* joined = new std::u16string;
    for (const std::string& arg : bp::kernel::ReadSmallFilePieces("/proc/self/cmdline", '\0')) {
      if (!joined->empty()) joined->push_back(u' ');  // a quoted "" is never empty
      *joined += Quote(bp::codec::ToUtf16(arg));
    }
    return joined;
  }();
  return line->data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
  if (numArgs == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (commandLine == nullptr || commandLine[0] == 0) {
    args.push_back(ProgramPath());
  } else {
    args = Split(commandLine);
  }
  // One block: the pointer array, then every argument with its terminator.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const auto& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(bytes));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto** table = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + (args.size() + 1) * sizeof(LPWSTR));
  for (size_t i = 0; i < args.size(); ++i) {
    table[i] = text;
    std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
    text[args[i].size()] = 0;
    text += args[i].size() + 1;
  }
  table[args.size()] = nullptr;
  *numArgs = static_cast<int>(args.size());
  return table;
}

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}
