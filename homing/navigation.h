// Home-point navigation: the homing gauge's routines.
//
// Reads:   the host's Latitude, Longitude and Heading, through read_variable
//          into the module's own variables (the dot, a click), and the
//          readout's sources, Latitude and Longitude, as the host fills
//          them (the readout);
//          the module's state: homing on or off, and the home point.
// Writes:  vaneo2_readout's text, the distance in nautical miles ("OFF" while
//          homing is off, "---" with no usable position);
//          vaneo2_dot's Hidden flag (set while homing is off);
//          the module's state, on a click: homing toggled, the present
//          position stored as home.
// Returns: the dot's offsets from its centre in pixels (dot_x_position,
//          dot_y_position), the readout's argument unchanged.
#pragma once

#include <cstdint>

#include "frame/records.h"

// The home point's offsets from the present position on a flat earth.
struct HomeOffset {
  double north_min;    // minutes of arc of latitude, north positive
  double east_min;     // minutes of arc of longitude, scaled by the mean cosine of the two latitudes
  double distance_nm;  // their length, a minute of arc being a nautical mile
};
// From the present position in the host's units: metres north along its
// 40,007,000 m meridian, and 2^48 per turn eastward.
HomeOffset home_offset(double present_latitude_m, double present_longitude_bam48);

uint32_t HOST_CALL toggle_homing(uint32_t, uint32_t);
long double HOST_CALL dot_x_position(ModuleVariable*);
long double HOST_CALL dot_y_position(ModuleVariable*);
long double HOST_CALL distance_readout(F64Arg value);

// The records the routines work on (vaneo2.cpp).
extern StringElement vaneo2_readout;
extern SliderElement vaneo2_dot;
