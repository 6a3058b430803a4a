// What lies outside the background (overhang.h). Extents are in background
// pixels, right and bottom edges exclusive, and only of what shows: a
// bitmap's pure black is transparent, so its extent is that of its other
// pixels.
#include "bench/battery/overhang.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bench/core/bitmap.h"
#include "bench/draw/picture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Extent {
  int64_t left, top, right, bottom;
};

// The pixels of a bitmap that are not transparent; false when none are.
bool visible(const Image& bm, Extent& out) {
  out = {bm.width, bm.height, 0, 0};
  for (int y = 0; y < bm.height; ++y)
    for (int x = 0; x < bm.width; ++x)
      if (bm.at(x, y)) {
        out.left = std::min<int64_t>(out.left, x), out.right = std::max<int64_t>(out.right, x + 1);
        out.top = std::min<int64_t>(out.top, y), out.bottom = std::max<int64_t>(out.bottom, y + 1);
      }
  return out.left < out.right;
}

// The places one element is shown at, over all it may show, against the
// background: how far the farthest reaches past which edge, and whether
// any place shows a pixel of it.
struct Places {
  int width, height;
  Extent all = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  int64_t beyond = 0;
  const char* edge = "";
  bool seen = false, any = false;

  void add(const Extent& e) {
    any = true;
    all = {std::min(all.left, e.left), std::min(all.top, e.top), std::max(all.right, e.right),
           std::max(all.bottom, e.bottom)};
    const std::pair<int64_t, const char*> past[] = {
        {-e.left, "left"}, {e.right - width, "right"}, {-e.top, "top"}, {e.bottom - height, "bottom"}};
    for (const auto& [by, edge_name] : past)
      if (by > beyond) beyond = by, edge = edge_name;
    seen = seen || (e.left < width && e.right > 0 && e.top < height && e.bottom > 0);
  }
  // The line for an element that reaches outside, or an empty one.
  std::string said(const std::string& what) const {
    if (!any || beyond <= 0) return "";
    const std::string where = what + " (" + std::to_string(all.left) + ", " + std::to_string(all.top) + " to " +
                              std::to_string(all.right) + ", " + std::to_string(all.bottom) + ")";
    const std::string background = std::to_string(width) + " x " + std::to_string(height) + " background";
    if (!seen) return where + " lies wholly outside the " + background + ": the host never shows it";
    return where + " reaches " + std::to_string(beyond) + (beyond == 1 ? " pixel" : " pixels") + " past the " +
           edge + " edge of the " + background + ": the host clips it there";
  }
};

// The needle's visible pixels turned about its origin, placed on its
// position, as the host turns it toward a direction (degrees clockwise
// from +x): the pixels the corners of what shows land in.
Extent turned(const ElementHeader& h, const Extent& shows, double degrees) {
  const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
  Extent out = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (int corner = 0; corner < 4; ++corner) {
    // The centre of a corner pixel, from the origin's centre.
    const double u = double(corner & 1 ? shows.right - 1 : shows.left) - h.origin_x;
    const double v = double(corner & 2 ? shows.bottom - 1 : shows.top) - h.origin_y;
    const int64_t x = int64_t(std::floor(h.position_x + 0.5 + u * c - v * s));
    const int64_t y = int64_t(std::floor(h.position_y + 0.5 + u * s + v * c));
    out = {std::min(out.left, x), std::min(out.top, y), std::max(out.right, x + 1), std::max(out.bottom, y + 1)};
  }
  return out;
}

}  // namespace

std::vector<Overhang> overhangs(Gauge& g, int width, int height, const SliderOffsets& sliders) {
  std::vector<Overhang> out;
  const std::vector<ElementHeader*>& elements = g.elements();
  for (size_t i = 1; i < elements.size(); ++i) {  // the first is the background itself
    ElementHeader& e = *elements[i];
    Places places{width, height};
    std::string what;
    Image bm;
    Extent shows{};
    const bool bitmap = e.resource_id >= 0 && load_bitmap(g.module.handle, e.resource_id, bm).empty() &&
                        visible(bm, shows);
    const int64_t x0 = int64_t(e.position_x) - e.origin_x, y0 = int64_t(e.position_y) - e.origin_y;
    if (e.element_type == StaticImage && bitmap && !(e.image_flags & Hidden)) {
      what = "its bitmap " + std::to_string(e.resource_id);
      places.add({x0 + shows.left, y0 + shows.top, x0 + shows.right, y0 + shows.bottom});
    } else if (e.element_type == String) {
      const auto& s = reinterpret_cast<const StringElement&>(e);
      what = "its text box";
      if (s.box_width > 0 && s.box_height > 0)
        places.add({e.position_x, e.position_y, int64_t(e.position_x) + s.box_width,
                    int64_t(e.position_y) + s.box_height});
    } else if (e.element_type == Needle && bitmap) {
      // Every direction its table gives: the rows and, between each two,
      // the way the host turns from one to the next.
      const auto& n = reinterpret_cast<const NeedleElement&>(e);
      what = "its needle, turned through its table";
      constexpr int kSteps = 64;
      for (int r = 0; r < n.point_count; ++r)
        for (int k = 0; k <= (r + 1 < n.point_count ? kSteps - 1 : 0); ++k) {
          const double a = n.point_table[r].value;
          const double b = r + 1 < n.point_count ? n.point_table[r + 1].value : a;
          places.add(turned(e, shows, needle_degrees(n, a + (b - a) * k / kSteps)));
        }
    } else if (e.element_type == Slider && bitmap) {
      const auto seen = sliders.find(&e);
      if (seen == sliders.end()) continue;
      what = "its bitmap, moved as its callbacks moved it (" + std::to_string(seen->second.size()) + " frames)";
      for (const auto& [dx, dy] : seen->second)
        if (std::isfinite(dx) && std::isfinite(dy) && std::fabs(dx) < 1e6 && std::fabs(dy) < 1e6) {
          const int64_t x = x0 + std::lround(dx), y = y0 + std::lround(dy);
          places.add({x + shows.left, y + shows.top, x + shows.right, y + shows.bottom});
        }
    }
    if (const std::string line = places.said(g.element_label(&e) + ": " + what); !line.empty())
      out.push_back({line, !places.seen});
  }
  return out;
}
