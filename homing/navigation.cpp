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

// The module's state, zero at load; a click alone changes it.
namespace {
int32_t homing_active = 0;        // 0 off, 1 on
int32_t home_latitude_m = 0;      // the host's latitude, truncated to whole metres
int32_t home_longitude_bam32 = 0; // the host's longitude in 2^32 per turn (its low 32 bits), signed
}  // namespace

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
constexpr double kBam32PerArcSecond = 3314.01797712418;   // about 2^32 / 1,296,000
constexpr double kCosineRadiansPerDegree = 0.01745329252;
constexpr float kHeadingRadiansPerDegree = 0.0174532923847437f;  // pi/180 as a single
static_assert(std::bit_cast<uint32_t>(kHeadingRadiansPerDegree) == 0x3C8EFA35);
constexpr double kDotRadiusPx = 24.5;

// Where the dot goes when there is no direction to show (standing on the
// home point, or the host gave no usable position): straight ahead, on its
// circle, clear of the readout.
constexpr double kNoDirectionXPx = 0.0, kNoDirectionYPx = kDotRadiusPx;

struct DotOffsets {
  double x_px, y_px;
};

DotOffsets dot_offsets() {
  host_services()->read_variable(&latitude_var);
  host_services()->read_variable(&longitude_var);
  host_services()->read_variable(&heading_var);
  const HomeOffset h = home_offset(latitude_var.value, longitude_var.value);
  const double nm_per_px = single(h.distance_nm / kDotRadiusPx);
  const double heading_rad = static_cast<double>(kHeadingRadiansPerDegree) * heading_var.value;
  if (!(nm_per_px > 0) || !std::isfinite(nm_per_px) || !std::isfinite(h.north_min) ||
      !std::isfinite(h.east_min) || !std::isfinite(heading_rad))
    return {kNoDirectionXPx, kNoDirectionYPx};
  const double cos_heading = x87_cos(heading_rad), sin_heading = x87_sin(heading_rad);
  return {(cos_heading * h.east_min - sin_heading * h.north_min) / nm_per_px,
          (sin_heading * h.east_min + cos_heading * h.north_min) / nm_per_px};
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

HomeOffset home_offset(double present_latitude_m, double present_longitude_bam48) {
  const double home_lat_m = single(home_latitude_m);
  const double home_lon_bam32 = single(home_longitude_bam32);
  const double home_lat_min = single(home_lat_m / 60 / kMetresPerArcSecond);
  const double present_lat_min = single(present_latitude_m / 60 / kMetresPerArcSecond);
  // Longitudes in hundredths of a minute first, then in minutes.
  double home_lon_cmin = single(home_lon_bam32 / 0.6 / kBam32PerArcSecond);
  const double present_lon_cmin = single(present_longitude_bam48 / 65536 / 0.6 / kBam32PerArcSecond);
  const double cos_home_lat = single(x87_cos(home_lat_min / 60 * kCosineRadiansPerDegree));
  if (home_lon_cmin < 0) home_lon_cmin = single(home_lon_cmin + 2160000.0);
  const double home_lon_min = single(home_lon_cmin / 100);
  const double cos_present_lat = single(x87_cos(present_lat_min / 60 * kCosineRadiansPerDegree));
  const double present_lon_min = single(present_lon_cmin / 100);
  const double north_min = single(home_lat_min - present_lat_min);
  double east_span_min = single(home_lon_min - present_lon_min);  // of longitude, not yet scaled
  // Shortest way round; the complement taken above 180 degrees loses the
  // sign, which the flip puts back (home to the west).
  const bool flip = home_lon_min > 10800.0 && east_span_min > 10800.0;
  if (east_span_min < -10800.0) east_span_min = single(21600.0 + east_span_min);
  if (east_span_min > 10800.0) east_span_min = single(21600.0 - east_span_min);
  double east_min = single((cos_home_lat + cos_present_lat) / 2 * east_span_min);
  if (flip) east_min = -east_min;
  return {north_min, east_min, x87_sqrt(north_min * north_min + east_min * east_min)};
}

uint32_t HOST_CALL toggle_homing(uint32_t, uint32_t) {
  FpuScope fpu;
  homing_active += 1;
  if (homing_active == 2) homing_active = 0;
  host_services()->read_variable(&latitude_var);
  host_services()->read_variable(&longitude_var);
  host_services()->trigger_event(ClickEvent, 0);
  // Every click stores the present position, the one that turns homing off too.
  home_latitude_m = truncate_to_int32(latitude_var.value);
  home_longitude_bam32 = static_cast<int32_t>(
      static_cast<uint32_t>(truncate_to_int64(longitude_var.value / 65536)));
  fpu.restore();
  return 0;
}

long double HOST_CALL dot_x_position(ModuleVariable*) {
  FpuScope fpu;
  volatile double x_px = dot_offsets().x_px;
  if (homing_active == 0)
    vaneo2_dot.header.image_flags |= Hidden;
  else
    vaneo2_dot.header.image_flags &= ~static_cast<uint32_t>(Hidden);
  fpu.restore();
  return as_st0(x_px);
}

long double HOST_CALL dot_y_position(ModuleVariable*) {
  FpuScope fpu;
  volatile double y_px = dot_offsets().y_px;
  fpu.restore();
  return as_st0(y_px);
}

long double HOST_CALL distance_readout(F64Arg value) {
  FpuScope fpu;
  char* text = vaneo2_readout.text;
  const double distance_nm =
      home_offset(vaneo2_readout.sources[0].value, vaneo2_readout.sources[1].value).distance_nm;
  double shown_nm = single(distance_nm);
  if (distance_nm > 999) shown_nm = 999;
  if (homing_active == 0) {
    wsprintfA(text, "OFF");
  } else if (std::isnan(shown_nm)) {
    wsprintfA(text, "---");  // the host gave no usable position
  } else if (!(shown_nm < 10)) {
    wsprintfA(text, "%3d", truncate_to_int32(shown_nm));
  } else if (shown_nm < 9.95) {
    write_one_decimal(text, shown_nm);
  }
  // From 9.95 up to 10 nothing is written: the text stays as it was.
  fpu.restore();
  return as_st0(value);
}
