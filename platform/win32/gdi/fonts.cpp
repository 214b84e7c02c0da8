// Font resolution and glyph rendering: fontconfig finds the file, FreeType draws the glyphs.
#include "platform/win32/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/win32/gdi/testfont.h"

namespace bp::gdi {

namespace {

// One lock for everything FreeType and fontconfig: neither is safe to share between threads.
std::mutex& FontMutex() {
  // Allocated and never deleted, so the lock stays valid for code that runs during static
  // destruction.
  static std::mutex* m = new std::mutex;
  return *m;
}

// Compares the face name up to its first zero (the whole array if there is none) with the test
// font's name, exactly and case-sensitively.
bool IsTestFace(const LOGFONTW& log) {
  const auto* end = std::find(std::begin(log.lfFaceName), std::end(log.lfFaceName), u'\0');
  return std::u16string_view(log.lfFaceName, static_cast<std::size_t>(end - log.lfFaceName)) == testfont::kFace;
}

// ---- the test font ----------------------------------------------------------------------------
class TestFace final : public FontFace {
 public:
  // Every non-blank character is one solid block of full coverage. Blank characters draw nothing
  // but advance by the same width. All sizes come from testfont's functions of lfHeight.
  explicit TestFace(const LOGFONTW& log) {
    ascent = testfont::Ascent(log.lfHeight);
    descent = testfont::Descent(log.lfHeight);
    underline = log.lfUnderline != 0;
    block_.advance = blank_.advance = block_.width = testfont::Advance(log.lfHeight);
    block_.top = ascent;
    block_.height = testfont::Size(log.lfHeight);
    block_.coverage.assign(static_cast<std::size_t>(block_.width) * static_cast<std::size_t>(block_.height), 255);
  }
  const Glyph& GetGlyph(char32_t c) const override { return testfont::IsBlank(c) ? blank_ : block_; }

 private:
  Glyph block_, blank_;
};

// ---- FreeType faces ---------------------------------------------------------------------------
// Never freed: faces are cached for the process too. Null when FreeType cannot start.
FT_Library Library() {
  // Initialised once. A failed start is kept as null, so later calls do not retry it.
  static const FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

struct FileFace {
  FT_Face face = nullptr;
  int upem = 1000, winAscent = 800, winDescent = 200, avgWidth = 500;
  bool bold = false;
};

// Called with FontMutex held.
bool Open(const char* file, int index, FileFace* f) {
  if (!Library() || FT_New_Face(Library(), file, index, &f->face) != 0) return false;
  FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
  // Falls back to 1000 when units_per_EM is 0.
  f->upem = f->face->units_per_EM > 0 ? f->face->units_per_EM : 1000;
  f->winAscent = f->face->ascender;
  f->winDescent = -f->face->descender;
  f->avgWidth = f->upem / 2;
  // The OS/2 table's Windows ascent and descent replace the face's ascender and descender when
  // their sum is positive.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      f->winAscent = os2->usWinAscent;
      f->winDescent = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) f->avgWidth = os2->xAvgCharWidth;
  }
  // As a last resort, the cell is split 4/5 above and 1/5 below the baseline. An upem of 2048
  // gives 1638 and 409.
  if (f->winAscent + f->winDescent <= 0) {
    f->winAscent = f->upem * 4 / 5;
    f->winDescent = f->upem / 5;
  }
  f->bold = (f->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  return true;
}

// The face behind every face name but the test font's: the best CJK sans for zh-CN at the weight
// asked (the program's texts are Chinese, and its faces are Windows faces); null when fontconfig
// finds none. Opened once per weight and kept for the process. Called with FontMutex held.
const FileFace* FindFace(bool bold) {
  // A failed lookup is stored as null too, so a missing font is searched for only once per weight.
  static auto* faces = new std::map<bool, std::unique_ptr<FileFace>>;
  if (auto it = faces->find(bold); it != faces->end()) return it->second.get();
  auto f = std::make_unique<FileFace>();
  FcPattern* p = FcInit() ? FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "sans-serif", FC_LANG, FcTypeString, "zh-cn",
                                           FC_WEIGHT, FcTypeInteger, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, nullptr)
                          : nullptr;
  FcPattern* match = nullptr;
  if (p) {
    // The config and default substitutions must run before FcFontMatch, or aliases and default
    // properties would not take part in the match.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    match = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
  }
  FcChar8* file = nullptr;
  int index = 0;
  bool ok = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    ok = Open(reinterpret_cast<const char*>(file), index, f.get());
  }
  if (match) FcPatternDestroy(match);
  if (!ok) f.reset();
  return ((*faces)[bold] = std::move(f)).get();
}

class FreeTypeFace final : public FontFace {
 public:
  FreeTypeFace(const FileFace* file, int ppem, int xppem, bool embolden, const LOGFONTW& log)
      : file_(file), ppem_(ppem), xppem_(xppem), embolden_(embolden) {
    // Converts font units to pixels. With ppem 16 and upem 2048, a winAscent of 1854 becomes
    // lround(14.48) = 14.
    const double scale = static_cast<double>(ppem_) / file_->upem;
    ascent = static_cast<int>(std::lround(file_->winAscent * scale));
    descent = static_cast<int>(std::lround(file_->winDescent * scale));
    // A positive lfHeight is the cell height, so descent takes the rest. For example, 20 - 14 = 6.
    // Descent is never negative.
    if (log.lfHeight > 0 && log.lfHeight <= 2048) descent = std::max(0, log.lfHeight - ascent);  // the cell is what was asked
    underline = log.lfUnderline != 0;
    if (file_->face->underline_thickness > 0) {
      underlineThickness = std::max(1, static_cast<int>(std::lround(file_->face->underline_thickness * scale)));
      // underline_position lies below the baseline as a negative value, so it is negated. Half the
      // thickness is then taken off so the line is centred on that position.
      underlineTop = std::max(1, static_cast<int>(std::lround(-file_->face->underline_position * scale)) - underlineThickness / 2);
    }
    // Keeps the underline inside the descent when there is one.
    if (descent > 0) underlineTop = std::min(underlineTop, std::max(0, descent - underlineThickness));
  }

  // Glyphs are rendered lazily under the shared lock. The returned reference stays valid as the
  // cache grows, because unordered_map never moves its elements.
  const Glyph& GetGlyph(char32_t c) const override {
    std::lock_guard lock(FontMutex());
    auto [it, fresh] = cache_.try_emplace(c);
    // A failed render leaves a default Glyph cached, so it is not retried.
    if (fresh) Render(c, &it->second);
    return it->second;
  }

 private:
  void Render(char32_t c, Glyph* g) const {
    FT_Face face = file_->face;
    // The FT_Face is shared by every size of the file, so the pixel size is set again before each
    // render.
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem_), static_cast<FT_UInt>(ppem_)) != 0) return;
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // Embolden strength 64 is one pixel in 26.6 fixed point, hence the extra 1 in the advance.
    if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, 64);
    // Rounds the 26.6 advance: 832 + 32 shifted right by 6 gives 13 pixels.
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6) + (embolden_ ? 1 : 0);
    // Bitmap-format slots already hold pixels and skip rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    // Any other pixel mode leaves a glyph with an advance but no coverage.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->height = static_cast<int>(bm.rows);
    g->coverage.resize(static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->height));
    for (int y = 0; y < g->height; ++y) {
      // The pitch is signed, so the row offset is computed in ptrdiff_t.
      const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g->width; ++x) {
        // MONO packs eight pixels per byte, most significant bit first. Pixel x = 10 reads byte 1
        // with mask 0x20.
        std::uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_GRAY
                             ? row[x]
                             : static_cast<std::uint8_t>((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
        g->coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g->width) + static_cast<std::size_t>(x)] = v;
      }
    }
  }

  const FileFace* file_;
  int ppem_, xppem_;
  bool embolden_;
  // Mutable because the cache is filled from the const GetGlyph.
  mutable std::unordered_map<char32_t, Glyph> cache_;
};

}  // namespace

// Any exception falls back to the test face, as does a missing system font.
std::shared_ptr<const FontFace> ResolveFace(const LOGFONTW& log) try {
  if (IsTestFace(log)) return std::make_shared<TestFace>(log);
  // SEMIBOLD and heavier select the bold file.
  const bool wantBold = log.lfWeight >= FW_SEMIBOLD;
  std::lock_guard lock(FontMutex());
  const FileFace* file = FindFace(wantBold);
  if (!file) return std::make_shared<TestFace>(log);

  // Sized fonts are shared: a button creates its font on every draw.
  using Key = std::tuple<const FileFace*, LONG, LONG, LONG, bool>;
  static auto* sized = new std::map<Key, std::shared_ptr<FreeTypeFace>>;
  Key key{file, log.lfHeight, log.lfWidth, log.lfWeight, log.lfUnderline != 0};
  // The key holds the raw, unclamped height and width, so two requests that clamp to the same size
  // are still cached separately.
  if (auto it = sized->find(key); it != sized->end()) return it->second;

  // Sizes beyond any screen are capped before any arithmetic on them.
  const LONG height = std::clamp<LONG>(log.lfHeight, -2048, 2048), width = std::clamp<LONG>(log.lfWidth, -2048, 2048);
  // A height of 0 uses 12 pixels. A negative height is the em size itself. A positive height is
  // the cell, scaled by upem/(winAscent+winDescent): 20 with upem 2048 and a 2500-unit cell gives
  // lround(16.38) = 16.
  int ppem = 12;
  if (height < 0) ppem = -height;
  if (height > 0)
    ppem = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * file->upem / (file->winAscent + file->winDescent))));
  int xppem = ppem;
  // Stretches horizontally so the average character is |width| pixels wide. With ppem 16, avgWidth
  // 1000 and upem 2048, avg is 7.8125, so a width of 10 gives lround(20.48) = 20.
  if (width != 0) {
    const double avg = static_cast<double>(file->avgWidth) * ppem / file->upem;
    if (avg > 0) xppem = std::clamp(static_cast<int>(std::lround(ppem * std::abs(width) / avg)), 1, 2048);
  }
  // Bold is synthesised only when bold was asked for and the matched file is not bold itself.
  auto f = std::make_shared<FreeTypeFace>(file, ppem, xppem, wantBold && !file->bold, log);
  (*sized)[key] = f;
  return f;
} catch (...) {
  return std::make_shared<TestFace>(log);
}

}  // namespace bp::gdi

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a few blocks from parsing its configuration files that no pointer reaches;
// that is the library's, once per process. Weak, so a program's own suppressions take over.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
