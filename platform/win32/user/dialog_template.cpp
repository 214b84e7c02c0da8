/*
 * Parses the line-based dialog template text into a DialogTemplate, failing with a message that
 * names the line. ParseDialogTemplate reads the text one line at a time through a state machine:
 * the DIALOG header, then option statements, then CONTROL lines after BEGIN until END. For each
 * line, a Line tokenizer pulls words, quoted strings, integers and `|`-joined style names in
 * order. Style names resolve through a fixed table, so any name outside it fails the parse.
 */
#include "platform/win32/user/dialog_template.h"

#include <cctype>
#include <cstdlib>
#include <unordered_map>

#include "codec/utf.h"
#include "platform/win32/user/user.h"

namespace bp::user {
namespace {

// The style names the program's templates use.
const std::unordered_map<std::string, DWORD>& StyleNames() {
  // Allocated once and never freed, so the table stays valid even while other statics are being
  // destroyed.
  static const auto* names = new std::unordered_map<std::string, DWORD>{
      {"WS_POPUP", WS_POPUP}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
      {"WS_SYSMENU", WS_SYSMENU}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
      {"WS_EX_APPWINDOW", WS_EX_APPWINDOW}, {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME},
      {"DS_FIXEDSYS", DS_FIXEDSYS}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"SS_LEFT", SS_LEFT},
  };
  return *names;
}

// One statement's tokens: strings, numbers and style expressions, separated by commas.
class Line {
 public:
  explicit Line(std::string_view s) : m_s(s) {}
  // Commas count as whitespace, so "1, 2" and "1 2" read alike, and the commas in a statement are
  // optional.
  void Skip() {
    while (m_i < m_s.size() && (std::isspace(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == ',')) ++m_i;
  }
  bool AtEnd() {
    Skip();
    return m_i >= m_s.size();
  }
  std::string Word() {
    Skip();
    std::size_t b = m_i;
    while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_')) ++m_i;
    return std::string(m_s.substr(b, m_i - b));
  }
  bool String(std::u16string* out) {
    Skip();
    if (m_i >= m_s.size() || m_s[m_i] != '"') return false;
    ++m_i;
    std::string raw;
    while (m_i < m_s.size() && m_s[m_i] != '"') {
      if (m_s[m_i] == '\\' && m_i + 1 < m_s.size()) ++m_i;
      raw.push_back(m_s[m_i++]);
    }
    // A string with no closing quote before the line ends fails.
    if (m_i >= m_s.size()) return false;
    ++m_i;
    *out = bp::codec::ToUtf16(raw);  // a malformed piece becomes U+FFFD
    return true;
  }
  bool Int(int* out) {
    Skip();
    std::size_t b = m_i;
    if (m_i < m_s.size() && (m_s[m_i] == '-' || m_s[m_i] == '+')) ++m_i;
    while (m_i < m_s.size() && std::isalnum(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
    std::string t(m_s.substr(b, m_i - b));
    if (t.empty()) return false;
    char* end = nullptr;
    *out = static_cast<int>(std::strtol(t.c_str(), &end, 10));
    return end && *end == 0;
  }
  // NAME | NAME ...
  bool Style(DWORD* out, std::string* bad) {
    DWORD v = 0;
    for (;;) {
      Skip();
      // Reaching the end of the line fails without naming a bad style, so a CONTROL line missing
      // its style gets the generic message.
      if (m_i >= m_s.size()) return false;
      std::string w = Word();
      auto it = StyleNames().find(w);
      if (it == StyleNames().end()) {
        *bad = w.empty() ? std::string(m_s.substr(m_i, 1)) : w;
        return false;
      }
      v |= it->second;
      while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t')) ++m_i;
      if (m_i < m_s.size() && m_s[m_i] == '|') {
        ++m_i;
        continue;
      }
      *out = v;
      return true;
    }
  }

 private:
  std::string_view m_s;
  std::size_t m_i = 0;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error) {
  *out = DialogTemplate{};
  auto fail = [&](int lineNo, const std::string& why) {
    if (error) *error = "dialog template line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // Text from the first NUL onwards is ignored.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  enum { kHeader, kOptions, kBody, kDone } state = kHeader;
  int lineNo = 0;
  std::size_t pos = 0;
  // The `<=` lets a last line without a newline be read. Setting pos past the end then stops the
  // loop.
  while (pos <= text.size() && state != kDone) {
    std::size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    std::string_view s = Trim(raw);
    if (s.empty() || s[0] == '#') continue;
    Line line(s);
    std::string key = line.Word();
    std::string bad;
    if (state == kHeader) {
      if (key != "DIALOG") return fail(lineNo, "expected DIALOG");
      // Header and option lines do not check for trailing text; only CONTROL lines reject it.
      if (!line.Int(&out->x) || !line.Int(&out->y) || !line.Int(&out->cx) || !line.Int(&out->cy))
        return fail(lineNo, "DIALOG wants x, y, cx, cy");
      state = kOptions;
    } else if (state == kOptions) {
      if (key == "STYLE") {
        if (!line.Style(&out->style, &bad)) return fail(lineNo, "unknown style " + bad);
      } else if (key == "EXSTYLE") {
        if (!line.Style(&out->exStyle, &bad)) return fail(lineNo, "unknown style " + bad);
      } else if (key == "CAPTION") {
        if (!line.String(&out->caption)) return fail(lineNo, "CAPTION wants a string");
      } else if (key == "FONT") {
        if (!line.Int(&out->pointSize) || !line.String(&out->fontFace)) return fail(lineNo, "FONT wants size, \"face\"");
      } else if (key == "BEGIN") {
        state = kBody;
      } else {
        return fail(lineNo, "unknown statement " + key);
      }
    } else {
      if (key == "END") {
        state = kDone;
        // Lines after END are never read.
        break;
      }
      if (key != "CONTROL") return fail(lineNo, "expected CONTROL or END");
      DialogItemTemplate item;
      if (!line.String(&item.text) || !line.Int(&item.id) || !line.String(&item.className) ||
          !line.Style(&item.style, &bad) || !line.Int(&item.x) || !line.Int(&item.y) || !line.Int(&item.cx) ||
          !line.Int(&item.cy))
        return fail(lineNo, bad.empty() ? "CONTROL wants \"text\", id, \"class\", style, x, y, cx, cy"
                                        : "unknown style " + bad);
      if (!line.AtEnd()) return fail(lineNo, "unexpected text after CONTROL");
      item.style |= WS_CHILD;
      out->items.push_back(std::move(item));
    }
  }
  if (state != kDone) return fail(lineNo, "missing END");
  return true;
}

}  // namespace bp::user
