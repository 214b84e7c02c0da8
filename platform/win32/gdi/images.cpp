/*
 * Reads BMP and ICO bytes into pixels and writes both formats back out. Reader gives
 * bounds-checked little-endian reads; ReadDibHeader checks an info header into DibInfo, and
 * ReadRows, given where the rows start, turns them into top-down 0xAARRGGBB. DecodeBmp keeps only
 * the colour, DecodeIco keeps 32-bit images that have some alpha, and the encoders write bottom-up
 * rows through Put16 and Put32.
 */
#include "platform/win32/gdi/images.h"

#include <algorithm>

namespace bp::gdi {
namespace {

constexpr int kMaxSide = 16384;

struct Reader {
  std::span<const std::uint8_t> d;
  // Tests off + n against the size without forming the sum, so it cannot overflow: size 10, off 8,
  // n 4 gives 4 <= 2, false.
  bool Has(std::size_t off, std::size_t n) const { return off <= d.size() && n <= d.size() - off; }
  std::uint32_t U16(std::size_t off) const { return d[off] | (d[off + 1] << 8); }
  std::uint32_t U32(std::size_t off) const {
    return static_cast<std::uint32_t>(d[off]) | (static_cast<std::uint32_t>(d[off + 1]) << 8) |
           (static_cast<std::uint32_t>(d[off + 2]) << 16) | (static_cast<std::uint32_t>(d[off + 3]) << 24);
  }
  std::int32_t I32(std::size_t off) const { return static_cast<std::int32_t>(U32(off)); }
};

struct DibInfo {
  int width = 0, height = 0;  // height positive
  bool topDown = false;
  int bpp = 0;
  std::size_t headerSize = 0, paletteSize = 0;
};

// The info header at `off` of a DIB whose height field may be doubled (icons). Only the
// uncompressed 24- and 32-bit layouts are read: the program's bitmaps and icons use nothing else.
bool ReadDibHeader(const Reader& r, std::size_t off, bool doubled, DibInfo* info) {
  // 40 bytes is the smallest info header; longer ones pass, and headerSize lets the icon reader
  // skip past them.
  if (!r.Has(off, 40)) return false;
  info->headerSize = r.U32(off);
  if (info->headerSize < 40 || !r.Has(off, info->headerSize)) return false;
  const std::int32_t w = r.I32(off + 4), h = r.I32(off + 8);
  const std::uint32_t planes = r.U16(off + 12), bpp = r.U16(off + 14), compression = r.U32(off + 16);
  const std::uint32_t clrUsed = r.U32(off + 32);
  // A negative height means top-down rows; the height bound is doubled because an icon's field
  // counts colour and mask rows together.
  if (planes != 1 || w <= 0 || w > kMaxSide || h == 0 || h < -kMaxSide * 2 || h > kMaxSide * 2) return false;
  if ((bpp != 24 && bpp != 32) || compression != 0) return false;
  // Each palette entry takes 4 bytes, capped at 256 entries; the size only moves where an icon's
  // rows start.
  info->paletteSize = static_cast<std::size_t>(std::min<std::uint32_t>(clrUsed, 256)) * 4;
  info->width = w;
  info->topDown = h < 0;
  info->height = h < 0 ? -h : h;
  if (doubled) info->height /= 2;
  if (info->height <= 0 || info->height > kMaxSide) return false;
  info->bpp = static_cast<int>(bpp);
  return true;
}

// Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes, 9 of pixels
// and 3 of padding.
std::size_t Stride(int width, int bpp) { return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4; }

// Reads the colour rows at `bits` into 0xAARRGGBB (alpha 255 for 24-bit).
bool ReadRows(const Reader& r, std::size_t bits, const DibInfo& info, std::vector<std::uint32_t>* out) {
  const std::size_t stride = Stride(info.width, info.bpp);
  // The whole pixel block is checked at once before any row is read.
  if (!r.Has(bits, stride * static_cast<std::size_t>(info.height))) return false;
  out->assign(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height), 0);
  const int bytes = info.bpp / 8;
  for (int y = 0; y < info.height; ++y) {
    // Bottom-up files store the bottom row first, so output row y reads file row height - 1 - y.
    const int row = info.topDown ? y : info.height - 1 - y;
    const std::uint8_t* p = r.d.data() + bits + stride * static_cast<std::size_t>(row);
    std::uint32_t* o = out->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(info.width);
    for (int x = 0; x < info.width; ++x, p += bytes) {
      const std::uint32_t a = bytes == 4 ? p[3] : 255;
      // File bytes run blue, green, red, then alpha for 32 bits.
      o[x] = (a << 24) | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
  }
  return true;
}

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutInfoHeader(std::vector<std::uint8_t>& v, int w, int h, int bpp, std::uint32_t imageSize) {
  Put32(v, 40);
  Put32(v, static_cast<std::uint32_t>(w));
  Put32(v, static_cast<std::uint32_t>(h));
  Put16(v, 1);
  Put16(v, static_cast<std::uint32_t>(bpp));
  Put32(v, 0);
  Put32(v, imageSize);
  Put32(v, 2835);  // 72 dpi
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
}

}  // namespace

bool DecodeBmp(std::span<const std::uint8_t> data, Surface* out) try {
  Reader r{data};
  DibInfo di;
  // The 14-byte file header starts with 'BM'; the info header follows it, and byte 10 holds the
  // offset of the rows.
  if (!r.Has(0, 14) || data[0] != 'B' || data[1] != 'M' || !ReadDibHeader(r, 14, false, &di)) return false;
  std::vector<std::uint32_t> argb;
  if (!ReadRows(r, r.U32(10), di, &argb)) return false;
  out->Resize(di.width, di.height);
  for (std::size_t i = 0; i < argb.size(); ++i) out->pixels[i] = argb[i] & 0xFFFFFF;
  return true;
} catch (...) {
  return false;
}

bool DecodeIco(std::span<const std::uint8_t> data, std::vector<IconImage>* out) try {
  Reader r{data};
  // Reserved 0, type 1 for icons, then the entry count.
  if (!r.Has(0, 6) || r.U16(0) != 0 || r.U16(2) != 1) return false;
  const std::size_t count = r.U16(4);
  out->clear();
  for (std::size_t i = 0; i < count; ++i) {
    // Directory entries are 16 bytes after the 6-byte header, with the image's size at +8 and its
    // offset at +12.
    const std::size_t e = 6 + i * 16;
    // A cut-off directory ends the scan but keeps the images already read; a bad entry below is
    // only skipped.
    if (!r.Has(e, 16)) break;
    const std::size_t size = r.U32(e + 8), off = r.U32(e + 12);
    if (!r.Has(off, size)) continue;
    // A reader over just this entry keeps every later check within its bytes, with offsets counted
    // from its start.
    Reader img{data.subspan(off, size)};
    DibInfo di;
    // 32-bit images with alpha only; PNG images land here too.
    if (!ReadDibHeader(img, 0, true, &di) || di.bpp != 32) continue;
    IconImage icon;
    icon.width = di.width;
    icon.height = di.height;
    if (!ReadRows(img, di.headerSize + di.paletteSize, di, &icon.argb)) continue;
    // All alpha 0 means the AND mask would say what shows, and that mask is not read.
    if (std::none_of(icon.argb.begin(), icon.argb.end(), [](std::uint32_t p) { return (p >> 24) != 0; })) continue;
    out->push_back(std::move(icon));
  }
  return !out->empty();
} catch (...) {
  return false;
}

// 54 is the 14-byte file header plus the 40-byte info header; rows go bottom-up with a positive
// height, as blue, green, red, padded to the stride.
std::vector<std::uint8_t> EncodeBmp24(const Surface& s) {
  const std::size_t stride = Stride(s.width, 24);
  const auto imageSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(s.height));
  std::vector<std::uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  Put32(v, 54 + imageSize);
  Put32(v, 0);
  Put32(v, 54);
  PutInfoHeader(v, s.width, s.height, 24, imageSize);
  for (int y = s.height - 1; y >= 0; --y) {
    const std::uint32_t* row = s.Row(y);
    std::size_t n = 0;
    for (int x = 0; x < s.width; ++x, n += 3) {
      v.push_back(static_cast<std::uint8_t>(row[x]));
      v.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      v.push_back(static_cast<std::uint8_t>(row[x] >> 16));
    }
    for (; n < stride; ++n) v.push_back(0);
  }
  return v;
}

// Each image becomes a DIB of doubled height: 32-bit rows bottom-up, then 1-bit mask rows. A 16 x
// 16 image gives 40 + 1024 + 16 * 4 = 1128 bytes, the first stored at offset 6 + 16 = 22.
std::vector<std::uint8_t> EncodeIco(const std::vector<IconImage>& images) {
  std::vector<std::vector<std::uint8_t>> blobs;
  for (const IconImage& im : images) {
    std::vector<std::uint8_t> b;
    const std::size_t maskStride = Stride(im.width, 1);
    const auto colorBytes = static_cast<std::uint32_t>(static_cast<std::size_t>(im.width) * 4 * static_cast<std::size_t>(im.height));
    PutInfoHeader(b, im.width, im.height * 2, 32, colorBytes + static_cast<std::uint32_t>(maskStride * static_cast<std::size_t>(im.height)));
    for (int y = im.height - 1; y >= 0; --y)
      for (int x = 0; x < im.width; ++x) Put32(b, im.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)]);
    for (int y = im.height - 1; y >= 0; --y) {
      std::vector<std::uint8_t> row(maskStride, 0);
      for (int x = 0; x < im.width; ++x)
        if ((im.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)] >> 24) == 0)
          row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      b.insert(b.end(), row.begin(), row.end());
    }
    blobs.push_back(std::move(b));
  }
  std::vector<std::uint8_t> v;
  Put16(v, 0);
  Put16(v, 1);
  Put16(v, static_cast<std::uint32_t>(images.size()));
  std::uint32_t off = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The one-byte field holds 0 for a side of 256 or more.
    v.push_back(static_cast<std::uint8_t>(images[i].width >= 256 ? 0 : images[i].width));
    v.push_back(static_cast<std::uint8_t>(images[i].height >= 256 ? 0 : images[i].height));
    v.push_back(0);
    v.push_back(0);
    Put16(v, 1);
    Put16(v, 32);
    Put32(v, static_cast<std::uint32_t>(blobs[i].size()));
    Put32(v, off);
    off += static_cast<std::uint32_t>(blobs[i].size());
  }
  for (auto& b : blobs) v.insert(v.end(), b.begin(), b.end());
  return v;
}

}  // namespace bp::gdi
