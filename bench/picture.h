// What the host draws: one frame of a gauge composed from its records and
// its callbacks' latest results, and the files the frames are written to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/host.h"

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A bitmap resource of the loaded module, as the host loads it by number;
// what is wrong with it, or an empty string.
std::string load_bitmap(HMODULE module, int resource_id, Image& out);

// The needle's direction for a value, in degrees clockwise from +x: the
// angle is interpolated between the two rows around the value, and stays on
// the first or last row outside them.
double needle_degrees(const NeedleElement& needle, double value);

// The background, then every element in tree order over it, black being
// transparent in everything drawn over the background. Uses b.readings.
Image compose(Bench& b);

Image scaled(const Image& image, int factor);  // nearest neighbour
// Frames side by side in rows, each labelled underneath.
Image contact_sheet(const std::vector<Image>& frames, const std::vector<std::string>& labels,
                    int columns);

// PNG through the Windows Imaging Component; BMP when the name ends ".bmp".
bool write_image(const Image& image, const std::string& path);
