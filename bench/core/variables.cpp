// The host variables by name and the numbers the bench's arguments take.
#include "bench/core/variables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "frame/records.h"

// What the bench knows of the host's variables: their units, the range a
// flight gives them, and the units a gauge may convert them to (a
// meridian's full circle is 40,007,000 m; a turn of longitude 2^48).
constexpr double kPi = 3.14159265358979323846, kMeridian = 40007000, kTurn = 281474976710656.0;
constexpr HostVariableInfo kVariables[] = {
    {"Auxiliary", Auxiliary, "no unit; named by the homing readout, never read", -1e6, 1e6, {}},
    {"Latitude", Latitude, "metres north of the equator along a 40,007,000 m meridian",
     -90 * 111130.56, 90 * 111130.56,
     {kMeridian / 360, kMeridian / 21600, kMeridian / 1296000, kMeridian / (2 * kPi)}},  // degrees, minutes, seconds, radians
    {"Longitude", Longitude, "2^48 per turn eastward from Greenwich", 0, kTurn,
     {kTurn / 360, kTurn / 21600, kTurn / (2 * kPi), 65536, kTurn}},  // degrees, minutes, radians, 2^32 a turn, turns
    {"Heading", Heading, "degrees clockwise from north", 0, 360, {180 / kPi}},  // radians
    {"LubePressure", LubePressure, "16384 per 100 PSI", 0, 16384 * 1.2, {163.84}},  // PSI
};

const std::vector<HostVariableInfo>& host_variables() {
  static const std::vector<HostVariableInfo> all(std::begin(kVariables), std::end(kVariables));
  return all;
}

const HostVariableInfo* variable_info(uint32_t token) {
  for (const auto& v : kVariables)
    if (v.token == token) return &v;
  return nullptr;
}

const char* variable_name(uint32_t token) {
  const HostVariableInfo* v = variable_info(token);
  return v ? v->name : token ? "?" : "none";
}

std::string variable_label(uint32_t token) {
  return variable_info(token) ? variable_name(token) : std::to_string(token);
}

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
  if (s.empty() || *end || n < 1 || n > long(kHighestToken)) return false;
  token = static_cast<uint32_t>(n);
  return true;
}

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
  return (bits & 0x7FF8000000000000ull) == 0x7FF0000000000000ull && (bits << 12);
}

bool parse_number(const std::string& s, double& out) {
  if (s == "snan" || s == "-snan") {
    const uint64_t bits = s[0] == '-' ? 0xFFF4000000000000ull : 0x7FF4000000000000ull;
    std::memcpy(&out, &bits, 8);
    return true;
  }
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && !*end;
}
