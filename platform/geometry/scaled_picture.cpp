#include "platform/geometry/scaled_picture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/geometry/device_shape.h"

namespace platform {

namespace {

// What one target pixel takes from one source column (or row): the length
// of the source pixel inside the target pixel's area, and its filter weight.
struct Tap {
  int source;
  double cover;
  double weight;
};

// The Catmull-Rom cubic at distance d (in pixels of the coarser grid): sharp
// for a resampling by less than half or double, with small lobes.
double Cubic(double d) {
  d = std::abs(d);
  if (d < 1.0) return 1.5 * d * d * d - 2.5 * d * d + 1.0;
  if (d < 2.0) return -0.5 * d * d * d + 2.5 * d * d - 4.0 * d + 2.0;
  return 0.0;
}

// For each of `count` target pixels along one axis, its taps among
// `sourceCount` source pixels, `ratio` source pixels to a target pixel.
std::vector<std::vector<Tap>> Taps(int count, int sourceCount, double ratio) {
  const double unit = std::max(ratio, 1.0);
  const double radius = 2.0 * unit;
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double from = i * ratio;
    const double to = (i + 1) * ratio;
    const double centre = (i + 0.5) * ratio;
    const int first = std::max(0, static_cast<int>(std::floor(centre - radius)));
    const int last = std::min(sourceCount - 1, static_cast<int>(std::ceil(centre + radius)));
    for (int s = first; s <= last; ++s) {
      const double cover = std::max(0.0, std::min(to, s + 1.0) - std::max(from, double(s)));
      const double weight = Cubic((s + 0.5 - centre) / unit);
      if (cover > 0.0 || weight != 0.0) {
        taps[static_cast<std::size_t>(i)].push_back({s, cover, weight});
      }
    }
  }
  return taps;
}

// A weighted mean of colours, and the colour of the largest weight.
struct Mean {
  double total = 0.0;
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double largest = 0.0;
  Colour strongest = 0;

  void Add(Colour c, double w) {
    total += w;
    r += w * Red(c);
    g += w * Green(c);
    b += w * Blue(c);
    if (w > largest) {
      largest = w;
      strongest = c;
    }
  }
  Colour Result() const {
    const auto channel = [this](double sum) {
      return static_cast<std::uint8_t>(std::clamp(std::floor(sum / total + 0.5), 0.0, 255.0));
    };
    return Rgb(channel(r), channel(g), channel(b));
  }
};

// Every target pixel's colour from the picture's pixels near it (the key
// where none is), and how much of its area they cover.
struct Resampled {
  Image colours;
  std::vector<double> cover;  // 0 to 1, row by row

  bool Covered(int x, int y) const {
    // Half or more; a hair less for the rounding of a fractional ratio.
    return cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(colours.width()) +
                 static_cast<std::size_t>(x)] >= 0.5 - 1e-9;
  }
};

Resampled Resample(const Image& source, double sourceScale, double targetScale, int width,
                   int height, Colour key) {
  Resampled out{Image(std::max(width, 0), std::max(height, 0), key), {}};
  out.cover.assign(out.colours.pixels().size(), 0.0);
  const double ratio = sourceScale / targetScale;
  const auto columns = Taps(out.colours.width(), source.width(), ratio);
  const auto rows = Taps(out.colours.height(), source.height(), ratio);
  const double area = ratio * ratio;
  for (int y = 0; y < out.colours.height(); ++y) {
    for (int x = 0; x < out.colours.width(); ++x) {
      double covered = 0.0;
      double all = 0.0;  // the filter's whole weight, the key's pixels too
      Mean sharp;        // the filter's weights
      Mean soft;         // its positive weights only
      for (const Tap& row : rows[static_cast<std::size_t>(y)]) {
        for (const Tap& column : columns[static_cast<std::size_t>(x)]) {
          const double w = column.weight * row.weight;
          all += w;
          const Colour c = source.at(column.source, row.source);
          if (c == key) continue;
          covered += column.cover * row.cover;
          sharp.Add(c, w);
          soft.Add(c, std::max(w, 0.0));
        }
      }
      out.cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.colours.width()) +
                static_cast<std::size_t>(x)] = covered / area;
      if (soft.total <= 0.0) continue;
      // Where the key's pixels take much of the filter's weight, its lobes
      // alone would overshoot: the positive part then.
      const Colour mean = sharp.total >= 0.5 * all ? sharp.Result() : soft.Result();
      out.colours.set(x, y, mean != key ? mean : soft.strongest);
    }
  }
  return out;
}

// Labels the pieces of pixels for which `member` holds, joined through
// their edges: the labels (-1 for non-members), and each piece's size and
// whether it touches the image's border.
struct Pieces {
  std::vector<int> label;
  std::vector<int> size;
  std::vector<bool> border;
};

template <class Member>
Pieces Label(int w, int h, Member&& member) {
  Pieces p;
  p.label.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1);
  std::vector<int> todo;
  for (int start = 0; start < w * h; ++start) {
    if (p.label[static_cast<std::size_t>(start)] >= 0 || !member(start % w, start / w)) continue;
    const int id = static_cast<int>(p.size.size());
    p.size.push_back(0);
    p.border.push_back(false);
    todo.assign(1, start);
    p.label[static_cast<std::size_t>(start)] = id;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % w;
      const int y = i / w;
      ++p.size[static_cast<std::size_t>(id)];
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        p.border[static_cast<std::size_t>(id)] = true;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& [nx, ny] : next) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int j = ny * w + nx;
        if (p.label[static_cast<std::size_t>(j)] >= 0 || !member(nx, ny)) continue;
        p.label[static_cast<std::size_t>(j)] = id;
        todo.push_back(j);
      }
    }
  }
  return p;
}

// The picture of `resampled`: its covered pixels, within one pixel of 1/96
// inch of `outline` (none: anywhere), as one piece without holes. Bits of
// hair thinner than the new pixels would otherwise come apart into specks
// beside the head, and pinholes open between them.
Image Tidy(const Resampled& resampled, const Region* outline, DeviceScale scale, Colour key) {
  const Image& colours = resampled.colours;
  const int w = colours.width();
  const int h = colours.height();
  Image picture(w, h, key);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (resampled.Covered(x, y)) picture.set(x, y, colours.at(x, y));
    }
  }
  if (outline != nullptr) {
    // The same rule as the window's shape: the picture then is its shape.
    Image allowed(w, h, 0);
    for (const RECT& r : DeviceShape(*outline, scale, picture, key).Rectangles()) {
      for (int y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y) {
        for (int x = std::max(r.left, 0); x < std::min(r.right, w); ++x) allowed.set(x, y, 1);
      }
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (allowed.at(x, y) == 0) picture.set(x, y, key);
      }
    }
  }
  // Specks: what is not joined to the largest piece through pixels' edges, as
  // in the renderings.
  const Pieces dog = Label(w, h, [&](int x, int y) { return picture.at(x, y) != key; });
  const auto largest = std::max_element(dog.size.begin(), dog.size.end()) - dog.size.begin();
  // Pinholes: see-through pieces that do not reach the border.
  const Pieces holes = Label(w, h, [&](int x, int y) { return picture.at(x, y) == key; });
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto i =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      if (dog.label[i] >= 0 && dog.label[i] != largest) picture.set(x, y, key);
      if (holes.label[i] >= 0 && !holes.border[static_cast<std::size_t>(holes.label[i])]) {
        picture.set(x, y, colours.at(x, y));
      }
    }
  }
  return picture;
}

// Whether `r` is a better rendering to make a picture for `scale` from than
// `than`: one above the scale is (downsampling keeps detail), the nearest of
// those; else the largest.
bool Nearer(const Rendering& r, const Rendering* than, double scale) {
  if (than == nullptr) return true;
  const bool above = r.scale > scale;
  if (above != (than->scale > scale)) return above;
  return above ? r.scale < than->scale : r.scale > than->scale;
}

}  // namespace

Region Outline(const Image& picture, Colour key) {
  Region region;
  for (int y = 0; y < picture.height(); ++y) {
    int start = -1;
    for (int x = 0; x <= picture.width(); ++x) {
      const bool in = x < picture.width() && picture.at(x, y) != key;
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        region.Add(Region::Rect(start, y, x, y + 1));
        start = -1;
      }
    }
  }
  return region;
}

Image ResampleKeyed(const Image& source, double sourceScale, double targetScale, int width,
                    int height, Colour key) {
  const Resampled resampled = Resample(source, sourceScale, targetScale, width, height, key);
  Image picture(resampled.colours.width(), resampled.colours.height(), key);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (resampled.Covered(x, y)) picture.set(x, y, resampled.colours.at(x, y));
    }
  }
  return picture;
}

Image PictureAtScale(std::span<const Rendering> renderings, DeviceScale scale, int width,
                     int height) {
  const Rendering* chosen = nullptr;
  const Image* one = nullptr;
  for (const Rendering& r : renderings) {
    if (r.image == nullptr) continue;
    if (r.scale == scale.factor()) return *r.image;
    if (r.scale == 1) one = r.image;
    if (Nearer(r, chosen, scale.factor())) chosen = &r;
  }
  if (chosen == nullptr || chosen->image->width() == 0 || chosen->image->height() == 0) return {};
  const Image& source = *chosen->image;
  const Colour key = source.at(0, 0);
  const Resampled resampled = Resample(source, chosen->scale, scale.factor(), width, height, key);
  // The outline at 96 dpi is the one the program cuts the window to.
  std::optional<Region> outline;
  if (one != nullptr && one->width() > 0 && one->height() > 0) {
    outline = Outline(*one, one->at(0, 0));
  }
  return Tidy(resampled, outline ? &*outline : nullptr, scale, key);
}

}  // namespace platform
