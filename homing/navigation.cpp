// Home-point navigation on a flat earth: north and east offsets of the home
// point in minutes of arc (the east one scaled by the mean cosine of the two
// latitudes), their length in nautical miles, and the bearing relative to
// the nose as a dot on a 24.5-pixel circle.
//
// Precision is part of the result: values round to 32-bit floats exactly
// where single() stands, and everything between is double. FpuScope makes
// the x87 round each operation to double, whatever the host left it at.
#include "homing/navigation.h"

#include <windows.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/fpu.h"
#include "frame/module.h"
#include "frame/result.h"

int32_t homing_active = 0;
int32_t home_latitude = 0;
int32_t home_longitude = 0;

// Refreshed by the gauge itself through read_variable.
alignas(8) constinit ModuleVariable latitude_var = {.token = Latitude};
alignas(8) constinit ModuleVariable longitude_var = {.token = Longitude};
alignas(8) constinit ModuleVariable heading_var = {.token = Heading};

// Sine and cosine on the x87, in homing/x87.S; the square root is one
// instruction, correctly rounded at the 53-bit precision FpuScope sets.
extern "C" double x87_sin(double x);
extern "C" double x87_cos(double x);

namespace {

double x87_sqrt(double x) {
  asm("fsqrt" : "+t"(x));
  return x;
}

constexpr double kMetresPerArcSecond = 30.8695987654321;  // 40,007,000 / 1,296,000
constexpr double kUnitsPerArcSecond = 3314.01797712418;   // about 2^32 / 1,296,000
constexpr double kCosineRadiansPerDegree = 0.01745329252;
constexpr float kHeadingRadiansPerDegree = 0.0174532923847437f;  // pi/180 as a single
static_assert(std::bit_cast<uint32_t>(kHeadingRadiansPerDegree) == 0x3C8EFA35);
constexpr double kDotRadius = 24.5;

// Where the dot goes when there is no direction to show (standing on the
// home point, or the host gave no usable position): straight ahead, on its
// circle, clear of the readout.
constexpr double kNoDirectionX = 0.0, kNoDirectionY = kDotRadius;

struct DotOffsets {
  double x, y;
};

DotOffsets dot_offsets() {
  host_services()->read_variable(&latitude_var);
  host_services()->read_variable(&longitude_var);
  host_services()->read_variable(&heading_var);
  const HomeOffset h = home_offset(latitude_var.value, longitude_var.value);
  const double s = single(h.distance / kDotRadius);
  const double t = static_cast<double>(kHeadingRadiansPerDegree) * heading_var.value;
  if (!(s > 0) || !std::isfinite(s) || !std::isfinite(h.north) || !std::isfinite(h.east) ||
      !std::isfinite(t))
    return {kNoDirectionX, kNoDirectionY};
  const double c = x87_cos(t), n = x87_sin(t);
  return {(c * h.east - n * h.north) / s, (n * h.east + c * h.north) / s};
}

// Conversions that x87 hardware would do, defined for every double: NaN and
// values outside the integer's range give the "integer indefinite" (the
// lowest value), everything else truncates toward zero.
int32_t truncate_to_int32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int64_t truncate_to_int64(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// "%1.1f" for 0 <= d < 9.95. The x87 holds d times 10 exactly (a float
// times 10 needs 28 bits), so rounding that to an integer, to nearest with
// ties to even, rounds d's exact binary value to one decimal correctly,
// as a standard print does: 0.25 gives "0.2", 0.75 gives "0.8".
void write_one_decimal(char* text, double d) {
  int32_t tenths;
  const double scaled = d * 10;
  asm("fistpl %0" : "=m"(tenths) : "t"(scaled) : "st");
  text[0] = static_cast<char>('0' + tenths / 10);
  text[1] = '.';
  text[2] = static_cast<char>('0' + tenths % 10);
  text[3] = '\0';
}

}  // namespace

HomeOffset home_offset(double present_latitude, double present_longitude) {
  double hlat = single(home_latitude);
  double hlon = single(home_longitude);
  hlat = single(hlat / 60 / kMetresPerArcSecond);                  // minutes
  const double plat = single(present_latitude / 60 / kMetresPerArcSecond);
  hlon = single(hlon / 0.6 / kUnitsPerArcSecond);                  // hundredths of a minute
  double plon = single(present_longitude / 65536 / 0.6 / kUnitsPerArcSecond);
  const double ch = single(x87_cos(hlat / 60 * kCosineRadiansPerDegree));
  if (hlon < 0) hlon = single(hlon + 2160000.0);
  hlon = single(hlon / 100);                                       // minutes
  const double cp = single(x87_cos(plat / 60 * kCosineRadiansPerDegree));
  plon = single(plon / 100);
  const double north = single(hlat - plat);
  double dlon = single(hlon - plon);
  // Shortest way round; the complement taken above 180 degrees loses the
  // sign, which the flip puts back (home to the west).
  const bool flip = hlon > 10800.0 && dlon > 10800.0;
  if (dlon < -10800.0) dlon = single(21600.0 + dlon);
  if (dlon > 10800.0) dlon = single(21600.0 - dlon);
  double east = single((ch + cp) / 2 * dlon);
  if (flip) east = -east;
  return {north, east, x87_sqrt(north * north + east * east)};
}

uint32_t HOST_CALL toggle_homing(uint32_t, uint32_t) {
  FpuScope fpu;
  homing_active += 1;
  if (homing_active == 2) homing_active = 0;
  host_services()->read_variable(&latitude_var);
  host_services()->read_variable(&longitude_var);
  host_services()->trigger_event(ClickEvent, 0);
  // Every click stores the present position, the one that turns homing off too.
  home_latitude = truncate_to_int32(latitude_var.value);
  home_longitude = static_cast<int32_t>(
      static_cast<uint32_t>(truncate_to_int64(longitude_var.value / 65536)));
  fpu.restore();
  return 0;
}

long double HOST_CALL dot_x_position(ModuleVariable*) {
  FpuScope fpu;
  volatile double x = dot_offsets().x;
  if (homing_active == 0)
    vaneo2_dot.header.image_flags |= Hidden;
  else
    vaneo2_dot.header.image_flags &= ~static_cast<uint32_t>(Hidden);
  fpu.restore();
  return as_st0(x);
}

long double HOST_CALL dot_y_position(ModuleVariable*) {
  FpuScope fpu;
  volatile double y = dot_offsets().y;
  fpu.restore();
  return as_st0(y);
}

long double HOST_CALL distance_readout(F64Arg value) {
  FpuScope fpu;
  char* text = vaneo2_readout.text;
  const double r = home_offset(vaneo2_readout.sources[0].value, vaneo2_readout.sources[1].value)
                       .distance;
  double d = single(r);
  if (r > 999) d = 999;
  if (homing_active == 0) {
    wsprintfA(text, "OFF");
  } else if (std::isnan(d)) {
    wsprintfA(text, "---");  // the host gave no usable position
  } else if (!(d < 10)) {
    wsprintfA(text, "%3d", truncate_to_int32(d));
  } else if (d < 9.95) {
    write_one_decimal(text, d);
  }
  // From 9.95 up to 10 nothing is written: the text stays as it was.
  fpu.restore();
  return as_st0(value);
}
