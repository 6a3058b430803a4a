// The host variables by name and the numbers the bench's arguments take.
#include "bench/core/variables.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "frame/records.h"

// The host's units: a meridian of 40,007,000 metres, a turn of longitude of
// 2^48, 16384 for 100 PSI; 21,600 minutes of arc to a turn.
constexpr double kPi = 3.14159265358979323846, kMeridian = 40007000, kTurn = 281474976710656.0;
// About 1852.2 metres of meridian for each minute of arc (40,007,000 / 21,600).
constexpr double kMinuteOfLatitude = kMeridian / 21600;
constexpr double kMinuteOfLongitude = kTurn / 21600;
// 163.84 host units for each PSI.
constexpr double kPsi = 16384.0 / 100;

// What the bench knows of the host's variables: their units, how a person
// reads them, the range a flight gives them, and the units a gauge may
// convert them to.
constexpr HostVariableInfo kVariables[] = {
    {"Auxiliary", Auxiliary, "no unit; named by the homing readout, never read", PersonUnit::Raw, 1, -1e6, 1e6, {}},
    {"Latitude", Latitude, "metres north of the equator along a 40,007,000 m meridian", PersonUnit::MinutesNorth,
     kMinuteOfLatitude, -90 * 60 * kMinuteOfLatitude, 90 * 60 * kMinuteOfLatitude,
     {kMeridian / 360, kMeridian / 21600, kMeridian / 1296000, kMeridian / (2 * kPi)}},  // degrees, minutes, seconds, radians
    {"Longitude", Longitude, "2^48 per turn eastward from Greenwich", PersonUnit::MinutesEast, kMinuteOfLongitude, 0,
     21600 * kMinuteOfLongitude,
     {kTurn / 360, kTurn / 21600, kTurn / (2 * kPi), 65536, kTurn}},  // degrees, minutes, radians, 2^32 a turn, turns
    {"Heading", Heading, "degrees clockwise from north", PersonUnit::Heading, 1, 0, 360, {180 / kPi}},  // radians
    {"LubePressure", LubePressure, "16384 per 100 PSI", PersonUnit::Psi, kPsi, 0, 120 * kPsi, {kPsi}},  // PSI
};

// Built from kVariables once, on the first call, and then shared by every caller.
const std::vector<HostVariableInfo>& host_variables() {
  static const std::vector<HostVariableInfo> all(std::begin(kVariables), std::end(kVariables));
  return all;
}

// A linear search of the table. The pointer it returns is into the static table; an unknown token
// gives null.
const HostVariableInfo* variable_info(uint32_t token) {
  for (const auto& v : kVariables)
    if (v.token == token) return &v;
  return nullptr;
}

ValueRange variable_range(uint32_t token) {
  const HostVariableInfo* v = variable_info(token);
  // An unknown token gets the same ±1e6 range as Auxiliary.
  return v ? ValueRange{v->low, v->high} : ValueRange{-1e6, 1e6};
}

double person_step(uint32_t token) {
  const HostVariableInfo* v = variable_info(token);
  return v ? v->per_step : 1;
}

// Divides by per_step, then writes the value in the variable's reading. For example, a latitude of
// -30.02 minutes gives "30.0'S". Raw variables and unknown tokens give an empty string.
std::string for_people(uint32_t token, double v) {
  const HostVariableInfo* info = variable_info(token);
  if (!info) return "";  // no unit a person reads better than the raw value
  const double n = v / info->per_step;
  char s[48];
  switch (info->reading) {
    case PersonUnit::MinutesNorth:
      std::snprintf(s, sizeof s, "%.1f'%c", std::fabs(n) < 0.05 ? 0.0 : std::fabs(n), n < 0 ? 'S' : 'N');
      break;
    // fmod keeps the sign of n. So 16200 gives 5400.0'W, -60 gives 60.0'W, and 10800 or 0 stays
    // east.
    case PersonUnit::MinutesEast: {
      const double m = std::fmod(n, 21600);
      const double west = m > 10800 ? 21600 - m : m < 0 ? -m : 0;
      std::snprintf(s, sizeof s, "%.1f'%c", west ? west : m, west ? 'W' : 'E');
      break;
    }
    case PersonUnit::Heading: std::snprintf(s, sizeof s, "hdg %.0f", n); break;
    // A raw value within 1e-9 of zero prints as 0.0 PSI.
    case PersonUnit::Psi: std::snprintf(s, sizeof s, "%.1f PSI", std::fabs(v) < 1e-9 ? 0.0 : n); break;
    case PersonUnit::Raw: return "";
  }
  return s;
}

const char* variable_name(uint32_t token) {
  const HostVariableInfo* v = variable_info(token);
  // An unknown non-zero token is "?", and token 0 is "none".
  return v ? v->name : token ? "?" : "none";
}

std::string variable_label(uint32_t token) {
  return variable_info(token) ? variable_name(token) : std::to_string(token);
}

// First tries a name, ignoring case, so "latitude" matches Latitude. Otherwise accepts only a
// whole decimal from 1 to kHighestToken: "0", "12x" and "" are rejected.
bool parse_variable(const std::string& s, uint32_t& token) {
  for (const auto& v : kVariables) {
    const std::string name = v.name;
    bool same = name.size() == s.size();
    for (size_t i = 0; same && i < s.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(s[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return token = v.token, true;
  }
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  // strtol leaves *end at the terminator for an empty string, so the empty string needs its own
  // test.
  if (s.empty() || *end || n < 1 || n > long(kHighestToken)) return false;
  token = static_cast<uint32_t>(n);
  return true;
}

// Gives a message only for plain decimal text that parse_variable rejects, such as "0". Names and
// other text give "".
std::string token_out_of_range(const std::string& s) {
  uint32_t token;
  char* end = nullptr;
  std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || parse_variable(s, token)) return "";
  return "token " + s + " is out of range: tokens run from 1 to " + std::to_string(kHighestToken);
}

bool signalling_nan(const double& value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // In IEEE 754 terms, the exponent bits are all ones, the quiet bit is clear, and the remaining
  // mantissa bits (what shifting out the sign and exponent leaves) are not zero.
  return (bits & 0x7FF8000000000000ull) == 0x7FF0000000000000ull && (bits << 12);
}

bool parse_number(const std::string& s, double& out) {
  // strtod yields only quiet NaNs, so "snan" and "-snan" are built from their bits, with the quiet
  // bit clear and a non-zero payload.
  if (s == "snan" || s == "-snan") {
    const uint64_t bits = s[0] == '-' ? 0xFFF4000000000000ull : 0x7FF4000000000000ull;
    std::memcpy(&out, &bits, 8);
    return true;
  }
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // Any trailing text fails, though strtod itself skips leading whitespace.
  return !s.empty() && !*end;
}
