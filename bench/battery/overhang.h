// What of a gauge's elements lies outside its background: the host draws
// each element into the background's pixels and clips what falls outside
// them, without a word. A bitmap, a text box, a needle through every
// direction its table gives it, a slider at every offset its callbacks gave.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/core/core.h"

struct Overhang {
  std::string line;  // "element 3 (String): its text box (14, 20 to 80, 47) reaches 17 pixels past ..."
  bool wholly;       // no pixel of it is ever inside: never seen
};

// The offsets (x, y, in pixels: value times scale) each slider was shown at.
using SliderOffsets = std::map<const ElementHeader*, std::vector<std::pair<double, double>>>;

// Every element after the background that reaches outside its `width` x
// `height` pixels, in tree order.
std::vector<Overhang> overhangs(Gauge& g, int width, int height, const SliderOffsets& sliders);
