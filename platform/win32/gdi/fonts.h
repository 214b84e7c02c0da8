// Inside the GDI: resolved, sized fonts and their glyphs (FreeType, fontconfig).
// Any thread; FreeType calls are serialised by one lock, glyphs are cached per sized font.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace bp::gdi {

struct Glyph {
  int advance = 0;        // pixels
  int left = 0, top = 0;  // bitmap's top left relative to the pen on the baseline (top: up)
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;  // width x height, 0..255
};

struct FontFace {
  virtual ~FontFace() = default;
  int ascent = 0, descent = 0;
  int underlineTop = 1, underlineThickness = 1;  // below the baseline, pixels
  bool underline = false;
  int Height() const { return ascent + descent; }
  // The glyph stays valid for the face's life.
  virtual const Glyph& GetGlyph(char32_t c) const = 0;
  int Advance(char32_t c) const { return GetGlyph(c).advance; }
};

// Never null: when no font file can be found at all, the test font stands in.
std::shared_ptr<const FontFace> ResolveFace(const LOGFONTW& log);

// DrawText's line for `text` in a rectangle `limit` pixels wide: prefixes and an ellipsis applied
// as `format` (DT_*) asks, line breaks dropped.
std::u32string LayoutLine(const FontFace& f, const std::u32string& text, int limit, UINT format);

}  // namespace bp::gdi
