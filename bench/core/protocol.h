// The host protocol as the bench speaks it, written once: the seven gauge
// routines, where each host service sits in the table, the service calls
// each routine makes, and the flag bits of the records the bench reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/records.h"

// The gauge routines, in the order of their slots in GaugeHeader and of
// the host's calls.
enum class Routine { Query, Install, Initialize, Update, Generate, Draw, Uninstall };
constexpr Routine kRoutines[] = {Routine::Query,  Routine::Install,  Routine::Initialize, Routine::Update,
                                 Routine::Generate, Routine::Draw, Routine::Uninstall};
const char* routine_name(Routine routine);                      // "gauge_update"
bool routine_takes_argument(Routine routine);                   // install and generate
const void* routine_address(const GaugeHeader& header, Routine routine);

// The services the gauges call (PANEL_SERVICES_USED), each once: where it
// sits in PanelServices and, by the same name, what the bench calls it in
// reports.
namespace service {
#define BENCH_SERVICE_OFFSET(name) constexpr uint32_t name = offsetof(PanelServices, name);
PANEL_SERVICES_USED(BENCH_SERVICE_OFFSET)
#undef BENCH_SERVICE_OFFSET
}  // namespace service
constexpr int kServiceTableEntries = 64;  // entries of the bench's service table
const char* service_name(uint32_t offset);  // "update_elements", "?" for others

// One call a module made to a host service.
struct ServiceCall {
  uint32_t offset;
  uint32_t args[3];
  int arg_count;
};

// The service calls each routine makes, in order, and nothing else; the
// routine hands back what the last of them returned. Their arguments are
// the gauge's own records, and the routine's argument where it takes one.
struct ExpectedArguments {
  uint32_t first_element;  // the root list's element
  uint32_t argument;       // the routine's own argument
  uint32_t mouse_list;     // the list install hands to the mouse services
  uint32_t header;         // the gauge's header
  uint32_t host_image_4;   // the first element's host_image + 4
};
std::vector<ServiceCall> expected_calls(Routine routine, const ExpectedArguments& records);

// The event the bench sends an area: the left press (MouseLeftPress, the
// one event the bench knows) if it selects it,
// else the lowest event it selects; 0 for an area that selects none.
uint32_t mouse_event_for(const MouseArea& area);

// Raised by the bench's stand-ins for ExitProcess and the like, which it
// puts in the module's import table.
constexpr uint32_t kExitTrapCode = 0xE0474155;
