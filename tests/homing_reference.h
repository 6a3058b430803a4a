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

// The x87 takes the sine or cosine of an argument below 2^63 directly; a
// larger one is first reduced exactly (fprem1, the nearest remainder)
// against 2 pi as the gauge's 53-bit precision doubles the x87's pi: the
// double nearest 2 pi, p 2^-47 with p = 0x3243F6A8885A3. Done here with
// integers: |x| = m 2^e, and m 2^(e+47) mod p by doubling.
inline double x87_reduce(double x) {
  if (!(std::fabs(x) >= 0x1p63) || std::isinf(x)) return x;
  int e = 0;
  const uint64_t m = uint64_t(std::ldexp(std::frexp(std::fabs(x), &e), 53));
  const uint64_t p = 0x3243F6A8885A3ull;
  uint64_t r = m % p;
  for (int i = 0; i < e - 53 + 47; ++i) r = (r >= p - r) ? r - (p - r) : r + r;
  // p is odd, so no remainder lies half way: past p/2 the nearest is r - p.
  const double nearest = std::ldexp(r > p / 2 ? -double(p - r) : double(r), -47);
  return x < 0 ? -nearest : nearest;
}
inline double x87_cos(double x) { return std::cos(x87_reduce(x)); }
inline double x87_sin(double x) { return std::sin(x87_reduce(x)); }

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
  const float ch = float(x87_cos(double(hlat) / 60.0 * 0.01745329252));
  if (hlon < 0) hlon = float(double(hlon) + 2160000.0);
  hlon = float(double(hlon) / 100.0);
  const float cp = float(x87_cos(double(plat) / 60.0 * 0.01745329252));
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
  x = (x87_cos(t) * o.e - x87_sin(t) * o.n) / sc;
  y = (x87_sin(t) * o.e + x87_cos(t) * o.n) / sc;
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
