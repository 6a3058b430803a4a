// What every gauge module has: the exported ImportTable, the host's service
// table reached through it, and the library entry routine (module.cpp).
#pragma once

#include "frame/records.h"

// Exported by name as "ImportTable", ordinal 1. "Linkage" (ordinal 2) is
// defined by each module next to its headers, as
//   extern "C" { constinit ModuleLinkage Linkage = {...}; }      one gauge
//   extern "C" { constinit ModuleLinkageOf<3> Linkage = {...}; }  three
extern "C" struct ImportTable ImportTable;

// The host may replace its table between two calls, so the slot is read
// afresh for every service call and never kept.
inline PanelServices* host_services() {
  return *static_cast<PanelServices* volatile*>(&ImportTable.services);
}
