// The homing computation once more, written independently of the module
// and compiled for SSE2, where float and double arithmetic are strict IEEE:
// what the module's x87 code must reproduce.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace reference {

struct State {
  int32_t active = 0, home_lat = 0, home_lon = 0;
  std::string text;  // the readout's buffer, kept between evaluations
};

inline int64_t trunc64(double v) {
  return (v >= -9223372036854775808.0 && v < 9223372036854775808.0) ? int64_t(v) : INT64_MIN;
}
inline int32_t trunc32(double v) {
  return (v > -2147483649.0 && v < 2147483648.0) ? int32_t(v) : INT32_MIN;
}

inline void click(State& s, double lat, double lon) {
  s.active = s.active == 1 ? 0 : 1;
  s.home_lat = trunc32(lat);
  s.home_lon = int32_t(uint32_t(uint64_t(trunc64(lon / 65536.0))));
}

struct Offset {
  double n, e, r;
};

inline Offset offset(const State& s, double plat0, double plon0) {
  float hlat = float(s.home_lat), hlon = float(s.home_lon);
  hlat = float(double(hlat) / 60.0 / 30.8695987654321);
  const float plat = float(plat0 / 60.0 / 30.8695987654321);
  hlon = float(double(hlon) / 0.6 / 3314.01797712418);
  float plon = float(plon0 / 65536.0 / 0.6 / 3314.01797712418);
  const float ch = float(std::cos(double(hlat) / 60.0 * 0.01745329252));
  if (hlon < 0) hlon = float(double(hlon) + 2160000.0);
  hlon = float(double(hlon) / 100.0);
  const float cp = float(std::cos(double(plat) / 60.0 * 0.01745329252));
  plon = float(double(plon) / 100.0);
  const float n = float(double(hlat) - double(plat));
  float dlon = float(double(hlon) - double(plon));
  const bool flip = hlon > 10800.0f && dlon > 10800.0f;
  if (dlon < -10800.0f) dlon = float(21600.0 + double(dlon));
  if (dlon > 10800.0f) dlon = float(21600.0 - double(dlon));
  float e = float((double(ch) + double(cp)) / 2.0 * double(dlon));
  if (flip) e = -e;
  return {n, e, __builtin_sqrt(double(n) * n + double(e) * e)};
}

// The dot; straight ahead when there is no direction to show.
inline void dot(const State& s, double lat, double lon, double heading, double& x, double& y) {
  const Offset o = offset(s, lat, lon);
  const double sc = float(o.r / 24.5);
  const double t = double(0.0174532923847437f) * heading;
  if (!(sc > 0) || !std::isfinite(sc) || !std::isfinite(o.n) || !std::isfinite(o.e) ||
      !std::isfinite(t)) {
    x = 0, y = 24.5;
    return;
  }
  x = (std::cos(t) * o.e - std::sin(t) * o.n) / sc;
  y = (std::sin(t) * o.e + std::cos(t) * o.n) / sc;
}

inline void readout(State& s, double lat, double lon) {
  const double r = offset(s, lat, lon).r;
  double d = float(r);
  if (r > 999) d = 999;
  char buf[32];
  if (s.active == 0) {
    s.text = "OFF";
  } else if (std::isnan(d)) {
    s.text = "---";
  } else if (!(d < 10)) {
    std::snprintf(buf, sizeof buf, "%3d", trunc32(d));
    s.text = buf;
  } else if (d < 9.95) {
    std::snprintf(buf, sizeof buf, "%1.1f", d);
    s.text = buf;
  }
}

}  // namespace reference
