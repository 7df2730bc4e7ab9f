/*
 * Keeps a pixel region as bands of rows, sorted top to bottom, each holding disjoint spans sorted
 * left to right. Union rebuilds the bands over every band edge of both regions, merging spans and
 * joining alike adjacent bands. Add takes a quick path when a single rectangle lands below, or
 * right of, all there is, and falls back on Union otherwise. The queries read the bands directly.
 */
#include "platform/geometry/region.h"

#include <algorithm>

namespace platform {

Region Region::Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  Region region;
  // An empty or inverted rectangle gives the empty region, so a band made here always has some
  // height and width.
  if (left < right && top < bottom) region.bands_.push_back({top, bottom, {{left, right}}});
  return region;
}

Region Region::Union(const Region& a, const Region& b) {
  // Every band edge of either region starts a new stretch of rows in which
  // both regions' spans stay the same.
  std::vector<std::int32_t> edges;
  for (const Region* r : {&a, &b}) {
    for (const Band& band : r->bands_) {
      edges.push_back(band.top);
      edges.push_back(band.bottom);
    }
  }
  // Sorted edges without duplicates give each stretch [edges[i], edges[i+1]) once: bands of a at
  // 0..4 and b at 2..6 give the stretches 0..2, 2..4 and 4..6.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  Region result;
  std::size_t next[2] = {0, 0};  // the first band of a and of b not yet passed
  const Region* sources[2] = {&a, &b};
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const std::int32_t top = edges[i];
    std::vector<Span> spans;
    for (int k = 0; k < 2; ++k) {
      const auto& bands = sources[k]->bands_;
      while (next[k] < bands.size() && bands[next[k]].bottom <= top) ++next[k];
      // Stretches only move down, so a band that ends by this top is passed for good; the next
      // band adds its spans only if it has begun, and it then covers the whole stretch.
      if (next[k] < bands.size() && bands[next[k]].top <= top) {
        spans.insert(spans.end(), bands[next[k]].spans.begin(), bands[next[k]].spans.end());
      }
    }
    // A stretch that lies in neither region, such as a gap between bands, adds no band.
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end(),
              [](const Span& l, const Span& r) { return l.left < r.left; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
      // Spans that overlap or touch merge, so [0,3) and [3,5) become [0,5) and the spans stay
      // disjoint.
      if (!merged.empty() && s.left <= merged.back().right) {
        merged.back().right = std::max(merged.back().right, s.right);
      } else {
        merged.push_back(s);
      }
    }
    // Join with the band above when it is adjacent and alike.
    if (!result.bands_.empty() && result.bands_.back().bottom == top &&
        result.bands_.back().spans == merged) {
      // Extending the band above keeps each run of alike adjacent rows in a single band.
      result.bands_.back().bottom = edges[i + 1];
    } else {
      result.bands_.push_back({top, edges[i + 1], std::move(merged)});
    }
  }
  return result;
}

void Region::Add(const Region& other) {
  // Only a single rectangle added to a non-empty region takes the quick path.
  const bool oneRectangle = other.bands_.size() == 1 && other.bands_[0].spans.size() == 1;
  if (!oneRectangle || bands_.empty()) {
    *this = Union(*this, other);
    return;
  }
  const std::int32_t top = other.bands_[0].top;
  const std::int32_t bottom = other.bands_[0].bottom;
  const Span span = other.bands_[0].spans[0];
  Band& last = bands_.back();
  if (top >= last.bottom) {
    bands_.push_back({top, bottom, {span}});
  } else if (bottom == last.bottom && top >= last.top && span.left >= last.spans.back().left) {
    // The rectangle shares the last band's bottom and starts at or right of its last span; the
    // band's rows above it are split off with their old spans.
    if (top > last.top) {  // the rows above the rectangle keep their spans
      Band lower{top, bottom, last.spans};
      last.bottom = top;
      bands_.push_back(std::move(lower));
    }
    std::vector<Span>& spans = bands_.back().spans;
    // A touching or overlapping rectangle widens the last span; otherwise it becomes the new
    // rightmost span.
    if (span.left <= spans.back().right) {
      spans.back().right = std::max(spans.back().right, span.right);
    } else {
      spans.push_back(span);
    }
  } else {
    *this = Union(*this, other);
    return;
  }
  // Join the last band with the one above when they are adjacent and alike.
  if (bands_.size() >= 2) {
    // A new or widened last band may now equal the band above, as when one row gets the same spans
    // as the row before it; joining them keeps one band per run.
    Band& above = bands_[bands_.size() - 2];
    if (above.bottom == bands_.back().top && above.spans == bands_.back().spans) {
      above.bottom = bands_.back().bottom;
      bands_.pop_back();
    }
  }
}

bool Region::Contains(std::int32_t x, std::int32_t y) const {
  const auto band = std::find_if(bands_.begin(), bands_.end(),
                                 [y](const Band& b) { return b.top <= y && y < b.bottom; });
  if (band == bands_.end()) return false;
  return std::any_of(band->spans.begin(), band->spans.end(),
                     [x](const Span& s) { return s.left <= x && x < s.right; });
}

std::vector<RECT> Region::Rectangles() const {
  std::vector<RECT> rects;
  for (const Band& band : bands_) {
    for (const Span& s : band.spans) rects.push_back({s.left, band.top, s.right, band.bottom});
  }
  return rects;
}

RECT Region::Bounds() const {
  if (bands_.empty()) return {};
  // Spans are sorted within each band, so a band's first left and last right are its extremes; top
  // and bottom come from the first and last bands.
  RECT bounds{bands_.front().spans.front().left, bands_.front().top,
              bands_.front().spans.back().right, bands_.back().bottom};
  for (const Band& band : bands_) {
    bounds.left = std::min(bounds.left, band.spans.front().left);
    bounds.right = std::max(bounds.right, band.spans.back().right);
  }
  return bounds;
}

std::int64_t Region::Area() const {
  std::int64_t area = 0;
  for (const Band& band : bands_) {
    for (const Span& s : band.spans) {
      // 64-bit products keep the area of a large region from overflowing 32 bits.
      area += (static_cast<std::int64_t>(s.right) - s.left) *
              (static_cast<std::int64_t>(band.bottom) - band.top);
    }
  }
  return area;
}

std::int32_t Region::Complexity() const {
  if (bands_.empty()) return kNullRegion;
  if (bands_.size() == 1 && bands_.front().spans.size() == 1) return kSimpleRegion;
  return kComplexRegion;
}

}  // namespace platform
