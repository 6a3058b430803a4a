// What the host draws: one frame of a gauge composed from its records and
// its callbacks' latest results, and the files the frames are written to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/core/bitmap.h"
#include "bench/core/gauge.h"

// The needle's direction for a value, in degrees clockwise from +x: the
// angle is interpolated between the two rows around the value, and stays on
// the first or last row outside them.
double needle_degrees(const NeedleElement& needle, double value);

// The background, then every element in tree order over it, black being
// transparent in everything drawn over the background; an element whose
// image_flags hold Hidden is not shown. Uses the gauge's
// latest readings.
Image compose(Gauge& gauge);

Image scaled(const Image& image, int factor);  // nearest neighbour
// A rectangle outlined two pixels wide inside its edges, with a word in
// small type at its top: what a panel shows where a gauge could not be drawn.
void outline(Image& image, int left, int top, int right, int bottom, uint32_t rgb, const std::string& word);
// Frames side by side in rows, each labelled underneath.
Image contact_sheet(const std::vector<Image>& frames, const std::vector<std::string>& labels,
                    int columns);

// PNG through the Windows Imaging Component; BMP when the name ends ".bmp".
bool write_image(const Image& image, const std::string& path);
