// Draws the gauges' bitmaps and writes them as 8-bit, bottom-up, uncompressed
// BMP files with a 256-entry palette, ready for the resource compiler.
//
//   draw_art DIR   writes DIR/oil_pressure/{needle,dial}.bmp,
//                  DIR/homing/{face,dot}.bmp, the example panel's
//                  background and the test fixtures' bitmaps (DIR is the
//                  repository)
//
// Shapes are drawn in RGB with 4 x 4 supersampling, then reduced to a
// palette whose entry 0 is pure black: black is what the host leaves
// transparent, so it is kept for "outside the picture" only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// An RGB canvas; `coverage` helpers draw anti-aliased shapes by sampling a
// predicate on a 4 x 4 grid inside each pixel.
struct Canvas {
  int width, height;
  std::vector<Rgb> pixels;
  std::vector<bool> inside;  // part of the picture (never pure black)

  Canvas(int w, int h) : width(w), height(h), pixels(w * h), inside(w * h, false) {}

  Rgb& at(int x, int y) { return pixels[y * width + x]; }

  template <class Shape>
  void fill(Shape shape, Rgb colour) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            hits += shape(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
        if (hits) at(x, y) = mix(at(x, y), colour, hits / 16.0);
      }
  }
};

// Distance and direction of a point from a centre; directions in degrees
// clockwise from the positive x axis (y grows downward).
double radius_of(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }
double degrees_of(double x, double y, double cx, double cy) {
  double a = std::atan2(y - cy, x - cx) * 180.0 / kPi;
  return a < 0 ? a + 360.0 : a;
}

// A bar along a ray from the centre: between radii r0 and r1, width w.
auto radial_bar(double cx, double cy, double deg, double r0, double r1, double w) {
  const double ux = std::cos(deg * kPi / 180), uy = std::sin(deg * kPi / 180);
  return [=](double x, double y) {
    const double along = (x - cx) * ux + (y - cy) * uy;
    const double across = -(x - cx) * uy + (y - cy) * ux;
    return along >= r0 && along <= r1 && std::fabs(across) <= w / 2;
  };
}

// 3 x 5 pixel glyphs for the dial's numbers and words, one row a string.
const std::map<char, std::array<const char*, 5>> kGlyphs = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}}, {'P', {"###", "#.#", "###", "#..", "#.."}},
    {'S', {"###", "#..", "###", "..#", "###"}},
};

// Text with its top-left pixel at (x0, y0), crisp: whole pixels, one column
// between glyphs.
int text_width(const std::string& s) { return static_cast<int>(s.size()) * 4 - 1; }
void text_at(Canvas& c, const std::string& s, int x0, int y0, Rgb colour) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto& g = kGlyphs.at(s[i]);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g[row][col] == '#') c.at(x0 + static_cast<int>(i) * 4 + col, y0 + row) = colour;
  }
}

// Text centred on (cx, cy).
void text(Canvas& c, const std::string& s, double cx, double cy, Rgb colour) {
  text_at(c, s, static_cast<int>(std::lround(cx - text_width(s) / 2.0)),
          static_cast<int>(std::lround(cy - 2.5)), colour);
}

// Reduces the canvas to <= 256 colours, black first, and writes the BMP.
bool write_bmp(const std::string& path, const Canvas& c) {
  auto key = [](Rgb p) {
    auto q = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return (q(p.r) << 16) | (q(p.g) << 8) | q(p.b);
  };
  std::vector<uint32_t> colours(c.pixels.size());
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    uint32_t k = c.inside[i] ? key(c.pixels[i]) : 0;
    if (c.inside[i] && k == 0) k = 0x010101;  // inside is never transparent
    colours[i] = k;
  }
  // Merge the closest colours until the palette fits.
  for (int step = 1;; step *= 2) {
    std::map<uint32_t, int> index{{0, 0}};
    std::vector<uint32_t> merged(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
      uint32_t k = colours[i];
      if (k && step > 1) {
        auto q = [&](uint32_t v) { return std::min<uint32_t>(255, (v / step) * step + step / 2); };
        k = (q(k >> 16) << 16) | (q((k >> 8) & 255) << 8) | q(k & 255);
      }
      merged[i] = k;
      index.emplace(k, 0);
    }
    if (index.size() > 256) continue;
    int n = 0;
    for (auto& [k, i] : index) i = n++;  // black sorts first

    const int stride = (c.width + 3) & ~3;
    const uint32_t image_size = stride * c.height;
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
      for (int b = 0; b < bytes; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    };
    out.push_back('B'), out.push_back('M');
    put(offset + image_size, 4), put(0, 4), put(offset, 4);
    put(40, 4), put(c.width, 4), put(c.height, 4), put(1, 2), put(8, 2);
    put(0, 4), put(image_size, 4), put(2835, 4), put(2835, 4), put(256, 4), put(0, 4);
    std::vector<uint32_t> palette(256, 0);
    for (auto& [k, i] : index) palette[i] = k;  // stored as B, G, R, 0
    for (uint32_t k : palette) put(k & 255, 1), put((k >> 8) & 255, 1), put(k >> 16, 1), put(0, 1);
    for (int y = c.height - 1; y >= 0; --y) {  // bottom-up
      for (int x = 0; x < c.width; ++x) put(index[merged[y * c.width + x]], 1);
      for (int x = c.width; x < stride; ++x) put(0, 1);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
  }
}

// ---------------------------------------------------------------------------
// Oil pressure gauge

// The needle: 47 x 7, pointing along +x, turning point (12, 3), a one-pixel
// tip at (46, 3), 34 pixels in front of it: placed on the dial's centre, the
// tip ends just short of the table's points at the inner ends of the marks.
// 7 pixels thick to x = 28, then narrowing in steps of 6 columns.
Canvas oil_needle() {
  Canvas c(47, 7);
  const Rgb white{255, 255, 255}, edge{223, 223, 223};
  auto half_thickness = [](int x) { return x <= 28 ? 3 : x <= 34 ? 2 : x <= 40 ? 1 : 0; };
  for (int x = 0; x < 47; ++x) {
    const int h = half_thickness(x);
    for (int y = 3 - h; y <= 3 + h; ++y) {
      const bool is_edge = (y == 3 - h || y == 3 + h || x == 0) && h > 0;
      c.at(x, y) = is_edge ? edge : white;
      c.inside[y * 47 + x] = true;
    }
  }
  return c;
}

// The dial: 101 x 101, centre (50, 50). Marks every 5 PSI at
// 216 + 12k degrees, long ones every 10 PSI; 40 PSI in red.
Canvas oil_dial() {
  Canvas c(101, 101);
  const double cx = 50.5, cy = 50.5;  // centre of pixel (50, 50)
  const Rgb face{49, 49, 49}, hub{99, 99, 99}, white{255, 255, 255};
  const Rgb red{220, 30, 30}, yellow{235, 200, 40}, green{40, 180, 70};
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x)
      if (radius_of(x + 0.5, y + 0.5, cx, cy) <= 44.5) {
        c.inside[y * 101 + x] = true;
        c.at(x, y) = face;
      }
  c.fill([&](double x, double y) { return radius_of(x, y, cx, cy) <= 12; }, hub);
  c.fill([&](double x, double y) { return radius_of(x, y, cx, cy) <= 3; }, Rgb{60, 60, 60});

  // The band: yellow from the 40 PSI mark to the last mark, green 56-64 PSI.
  auto band = [&](double from, double to) {
    const double span = std::fmod(to - from + 360.0, 360.0);
    return [=](double x, double y) {
      const double r = radius_of(x, y, cx, cy);
      const double a = std::fmod(degrees_of(x, y, cx, cy) - from + 360.0, 360.0);
      return r >= 36 && r <= 39 && a <= span;
    };
  };
  auto psi_degrees = [](double psi) { return std::fmod(216.0 + psi * 2.4, 360.0); };
  c.fill(band(psi_degrees(40), psi_degrees(105)), yellow);
  c.fill(band(psi_degrees(56), psi_degrees(64)), green);

  for (int k = 0; k <= 21; ++k) {
    const double deg = 216.0 + 12.0 * k;
    if (k == 8) continue;  // 40 PSI is drawn in red below
    c.fill(radial_bar(cx, cy, deg, 37, k % 2 ? 41 : 44.4, k % 2 ? 1.2 : 1.6), white);
  }
  // The red 40 PSI bar leans 0.7 degrees toward the table's 310.6 degrees.
  c.fill(radial_bar(cx, cy, 311.3, 36, 44.4, 4.6), red);

  // Each number inside its mark: as far out along the mark's direction as
  // its box goes with every corner within 35 pixels of the centre, clear of
  // the band at 36. The needle, pointing at a number, lies over it.
  for (int psi = 0; psi <= 100; psi += 20) {
    const std::string s = std::to_string(psi);
    const double deg = psi_degrees(psi) * kPi / 180, w = text_width(s), h = 5;
    for (double r = 40; r > 0; r -= 0.25) {
      const long x0 = std::lround(cx + r * std::cos(deg) - w / 2);
      const long y0 = std::lround(cy + r * std::sin(deg) - h / 2);
      double farthest = 0;
      for (const double x : {x0 + 0.0, x0 + w})
        for (const double y : {y0 + 0.0, y0 + h}) farthest = std::max(farthest, radius_of(x, y, cx, cy));
      if (farthest <= 35) {
        text_at(c, s, static_cast<int>(x0), static_cast<int>(y0), white);
        break;
      }
    }
  }
  text(c, "OIL", 27, 56, white);
  text(c, "PSI", 27, 63, white);
  return c;
}

// ---------------------------------------------------------------------------
// Homing gauge

// A small deterministic noise for the textured middle of the face.
double noise(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 1023) / 1023.0;
}

// The face: 63 x 63 disc about pixel (31, 31); black beyond 31.7 pixels.
Canvas homing_face() {
  Canvas c(63, 63);
  for (int y = 0; y < 63; ++y)
    for (int x = 0; x < 63; ++x) {
      const double dx = x - 31, dy = y - 31, r = std::hypot(dx, dy);
      if (r > 31.65) continue;
      c.inside[y * 63 + x] = true;
      // Light from the upper left: +1 there, -1 at the lower right.
      const double light = r > 0 ? -(dx + dy) / (r * std::sqrt(2.0)) : 0;
      Rgb p{38, 37, 40};
      if (r < 18) {  // finely textured patch behind the readout
        const double t = 1 - std::clamp((r - 14) / 4, 0.0, 1.0);
        const double n = noise(x, y) * 6 + ((x + y) % 2) * 3;
        p = mix(p, Rgb{49 + n, 48 + n, 52 + n}, t);
      }
      if (r >= 20 && r < 26) p = Rgb{27, 27, 29};  // darker band
      if (r >= 26 && r < 29) {                      // bezel ring with highlights
        const double g = 96 + 40 * light + 18 * std::cos((r - 27.5) * 1.6);
        p = Rgb{g, g, g + 2};
      }
      if (r >= 29) {  // dark rim
        const double g = 22 + 10 * light;
        p = Rgb{g, g, g + 1};
      }
      c.at(x, y) = p;
    }
  // The tick mark straight ahead: column 31, rows 9 to 13, dimmer ends.
  for (int y = 9; y <= 13; ++y) c.at(31, y) = Rgb{172, 176, 173};
  c.at(31, 8) = Rgb{105, 108, 106};
  c.at(31, 14) = Rgb{105, 108, 106};
  return c;
}

// The dot: a 13-pixel blue-violet diamond in a 5 x 5 bitmap.
Canvas homing_dot() {
  Canvas c(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      if (std::abs(x - 2) + std::abs(y - 2) <= 2) {
        c.at(x, y) = Rgb{72, 0, 255};
        c.inside[y * 5 + x] = true;
      }
  return c;
}

// ---------------------------------------------------------------------------
// Panel backgrounds: plain dark grey with a lighter line inset from the
// edge and a screw in each corner.

Canvas panel(int width, int height) {
  Canvas c(width, height);
  c.inside.assign(c.inside.size(), true);
  c.pixels.assign(c.pixels.size(), Rgb{58, 60, 63});
  const Rgb line{84, 87, 91}, screw{128, 130, 134}, slot{40, 41, 43};
  for (int x = 4; x < width - 4; ++x) c.at(x, 4) = c.at(x, height - 5) = line;
  for (int y = 4; y < height - 4; ++y) c.at(4, y) = c.at(width - 5, y) = line;
  for (const double cx : {10.5, width - 10.5})
    for (const double cy : {10.5, height - 10.5}) {
      c.fill([&](double x, double y) { return radius_of(x, y, cx, cy) <= 3.5; }, screw);
      c.fill(radial_bar(cx, cy, 45, -3, 3, 1.2), slot);
    }
  return c;
}

// ---------------------------------------------------------------------------
// The three-gauge test fixture: a face of its own size and colour for each
// gauge, with a light frame, and one needle for all three.

Canvas fixture_face(int width, int height, Rgb colour) {
  Canvas c(width, height);
  c.inside.assign(c.inside.size(), true);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      c.at(x, y) = frame ? Rgb{200, 200, 200} : colour;
    }
  return c;
}

// 15 x 3, pointing along +x, turning point (1, 1).
Canvas fixture_needle() {
  Canvas c(15, 3);
  c.inside.assign(c.inside.size(), true);
  c.pixels.assign(c.pixels.size(), Rgb{255, 255, 255});
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_art OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, Canvas> pictures[] = {
      {"oil_pressure/needle.bmp", oil_needle()},
      {"oil_pressure/dial.bmp", oil_dial()},
      {"homing/face.bmp", homing_face()},
      {"homing/dot.bmp", homing_dot()},
      // The readme's example: a main panel 640 x 240.
      {"examples/panel/panel.bmp", panel(640, 240)},
      {"tests/fixtures/panel/panel.bmp", panel(320, 128)},
      {"tests/fixtures/three_gauges/left.bmp", fixture_face(48, 48, Rgb{30, 50, 120})},
      {"tests/fixtures/three_gauges/middle.bmp", fixture_face(64, 40, Rgb{30, 100, 45})},
      {"tests/fixtures/three_gauges/right.bmp", fixture_face(40, 56, Rgb{120, 35, 30})},
      {"tests/fixtures/three_gauges/needle.bmp", fixture_needle()},
  };
  for (const auto& [name, canvas] : pictures) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path(), ignored);
    if (!write_bmp(dir + "/" + name, canvas)) {
      std::fprintf(stderr, "draw_art: cannot write %s/%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
