// Home-point navigation: the homing gauge's state and routines.
#pragma once

#include <cstdint>

#include "frame/records.h"

// Module state, zero at load.
extern int32_t homing_active;   // 0 off, 1 on; only toggle_homing changes it
extern int32_t home_latitude;   // host latitude units, truncated
extern int32_t home_longitude;  // 2^32 units per turn, low 32 bits, signed

struct HomeOffset {
  double north;     // N, minutes of arc
  double east;      // E, minutes of arc
  double distance;  // R, nautical miles
};
HomeOffset home_offset(double present_latitude, double present_longitude);

uint32_t HOST_CALL toggle_homing(uint32_t, uint32_t);
long double HOST_CALL dot_x_position(ModuleVariable*);
long double HOST_CALL dot_y_position(ModuleVariable*);
long double HOST_CALL distance_readout(F64Arg value);

// The records the routines work on (vaneo2.cpp).
extern StringElement vaneo2_readout;
extern SliderElement vaneo2_dot;
