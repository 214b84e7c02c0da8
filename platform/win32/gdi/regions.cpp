// Regions as bands of spans; a difference is one sweep over both operands' edges.
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/win32/gdi/objects.h"

namespace bp::gdi {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// True when x lies in some half-open span [l, r). It is a linear scan, so the spans need not be
// sorted.
bool In(const Spans& s, int x) {
  for (const auto& [l, r] : s)
    if (x >= l && x < r) return true;
  return false;
}

// Every endpoint of both operands is sorted and deduplicated. No span edge falls inside an
// interval [xs[i], xs[i+1]), so testing its left end decides the whole interval. Example:
// a={{0,10}}, b={{3,5}} gives xs 0,3,5,10, which keeps [0,3) and [5,10).
Spans Difference(const Spans& a, const Spans& b) {
  std::vector<int> xs;
  for (const auto& [l, r] : a) xs.push_back(l), xs.push_back(r);
  for (const auto& [l, r] : b) xs.push_back(l), xs.push_back(r);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!In(a, xs[i]) || In(b, xs[i])) continue;
    // Touching kept intervals are merged so the output spans stay maximal. Without this, a single
    // span could come back split into pieces.
    if (!out.empty() && out.back().second == xs[i])
      out.back().second = xs[i + 1];
    else
      out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Returns the spans of the first band whose half-open [top, bottom) holds y, or null when no band
// does.
const Spans* SpansAt(const std::vector<Band>& bands, int y) {
  for (const Band& b : bands)
    if (y >= b.top && y < b.bottom) return &b.spans;
  return nullptr;
}

// Runs the same sweep on y. Each slab between consecutive y edges takes the spans that each
// operand has at its top, and a missing band counts as empty.
std::vector<Band> Difference(const std::vector<Band>& a, const std::vector<Band>& b) {
  std::vector<int> ys;
  for (const Band& x : a) ys.push_back(x.top), ys.push_back(x.bottom);
  for (const Band& x : b) ys.push_back(x.top), ys.push_back(x.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const Spans none;
  std::vector<Band> out;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const Spans* sa = SpansAt(a, ys[i]);
    const Spans* sb = SpansAt(b, ys[i]);
    Spans s = Difference(sa ? *sa : none, sb ? *sb : none);
    // Empty slabs are skipped, so no band has empty spans. GetRgnBox reads spans.front() and
    // spans.back() and relies on this.
    if (s.empty()) continue;
    // Stacked slabs with equal spans become one band. Example: 0..10 square minus 3..5 square
    // gives bands y 0..3, 3..5, 5..10. The first and last are not merged because they are not
    // adjacent.
    if (!out.empty() && out.back().bottom == ys[i] && out.back().spans == s)
      out.back().bottom = ys[i + 1];
    else
      out.push_back(Band{ys[i], ys[i + 1], std::move(s)});
  }
  return out;
}

// Corners may come in either order. A zero width or zero height gives the empty region.
std::vector<Band> FromRect(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return {};
  return {Band{y1, y2, {{x1, x2}}}};
}

int Complexity(const std::vector<Band>& bands) {
  if (bands.empty()) return NULLREGION;
  return bands.size() == 1 && bands[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

}  // namespace bp::gdi

using namespace bp::gdi;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) try {
  auto r = std::make_shared<RegionObject>();
  r->bands = FromRect(x1, y1, x2, y2);
  return static_cast<HRGN>(Register(std::move(r)));
} catch (...) {
  return nullptr;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) try {
  auto dst = LookupAs<RegionObject>(hrgnDst);
  auto a = LookupAs<RegionObject>(hrgnSrc1);
  // Only RGN_COPY and RGN_DIFF are handled. Any other mode returns ERROR and leaves dst unchanged.
  // The second source is looked up only for RGN_DIFF.
  if (!dst || !a || (iMode != RGN_DIFF && iMode != RGN_COPY)) return ERROR;
  if (iMode == RGN_COPY) {
    dst->bands = a->bands;
  } else {
    auto b = LookupAs<RegionObject>(hrgnSrc2);
    if (!b) return ERROR;
    // The result is built before it is assigned, so dst may also be one of the sources.
    dst->bands = Difference(a->bands, b->bands);
  }
  return Complexity(dst->bands);
} catch (...) {
  return ERROR;
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  auto r = LookupAs<RegionObject>(hrgn);
  // Spans and bands are half-open, so a point on the right or bottom edge is outside the region.
  const Spans* spans = r ? SpansAt(r->bands, y) : nullptr;
  return spans && In(*spans, x) ? TRUE : FALSE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = LookupAs<RegionObject>(hrgn);
  if (!r || !lprc) return ERROR;
  *lprc = {};
  if (r->bands.empty()) return NULLREGION;
  // Top and bottom come from the first and last bands, which relies on the bands being sorted by
  // y, as the sweep produces them.
  RECT box{INT_MAX, r->bands.front().top, INT_MIN, r->bands.back().bottom};
  for (const Band& b : r->bands) {
    box.left = std::min<LONG>(box.left, b.spans.front().first);
    box.right = std::max<LONG>(box.right, b.spans.back().second);
  }
  *lprc = box;
  return Complexity(r->bands);
}

