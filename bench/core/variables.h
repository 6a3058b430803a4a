// The host variables the bench knows by name, with their units and the
// range a flight gives them, and numbers as the bench's arguments write
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a person reads a variable: minutes of arc north or south, east or
// west, a heading in whole degrees, PSI; or the host's raw value.
enum class PersonUnit { Raw, MinutesNorth, MinutesEast, Heading, Psi };

// One variable: its name and token, the host's unit in words, what a person
// reads it as and how many host units one of those is (a step of the live
// window's keys), and the range a flight gives it, in host units.
struct HostVariableInfo {
  const char* name;
  uint32_t token;
  const char* unit;
  PersonUnit reading;
  double per_step;  // host units in a minute of arc, a degree, a PSI
  double low, high;
  // The units a gauge may read it in besides its own, as host units in
  // one of them (degrees, radians, PSI...); 0 ends the list.
  double per_unit[5];
};
const std::vector<HostVariableInfo>& host_variables();
const HostVariableInfo* variable_info(uint32_t token);  // null for others
// The range a flight gives a variable, in host units: -1e6 to 1e6 for one
// the bench does not know.
struct ValueRange {
  double low, high;
  double middle() const { return (low + high) / 2; }
  double at(double fraction) const { return low + (high - low) * fraction; }
};
ValueRange variable_range(uint32_t token);
// A variable's value as a person reads it: "3.0'N" (minutes of arc),
// "60.0 PSI"; empty for a variable with no such unit.
std::string for_people(uint32_t token, double value);
// Host units in one step a person takes: a minute of arc, a degree, a PSI;
// 1 for a variable with no such unit.
double person_step(uint32_t token);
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
