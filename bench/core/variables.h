// The host variables the bench knows by name, with their units and the
// range a flight gives them, and numbers as the bench's arguments write
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostVariableInfo {
  const char* name;
  uint32_t token;
  const char* unit;
  double low, high;
  // The units a gauge may read it in besides its own, as host units in
  // one of them (degrees, radians, PSI...); 0 ends the list.
  double per_unit[5];
};
const std::vector<HostVariableInfo>& host_variables();
const HostVariableInfo* variable_info(uint32_t token);  // null for others
// Host variables by name in any case ("Latitude", "latitude") or token
// number ("71", from 1 to kHighestToken).
constexpr uint32_t kHighestToken = 255;
bool parse_variable(const std::string& name, uint32_t& token);
// For a whole number that is no token ("0", "300"): what is wrong with it,
// for a person. Empty for anything else.
std::string token_out_of_range(const std::string& name);
const char* variable_name(uint32_t token);
std::string variable_label(uint32_t token);  // its name, or its number if it has none
// A whole string as a number (strtod syntax, "nan" and "inf" included, and
// "snan" for a signalling NaN).
bool parse_number(const std::string& text, double& value);
// By reference and as bits: a double passed through the x87 would lose a
// signalling NaN's signal.
bool signalling_nan(const double& value);
