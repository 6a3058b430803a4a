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

// Where each service the gauges call sits in PanelServices.
namespace service {
constexpr uint32_t query_elements = offsetof(PanelServices, query_elements);
constexpr uint32_t install_elements = offsetof(PanelServices, install_elements);
constexpr uint32_t initialize_elements = offsetof(PanelServices, initialize_elements);
constexpr uint32_t update_elements = offsetof(PanelServices, update_elements);
constexpr uint32_t generate_elements = offsetof(PanelServices, generate_elements);
constexpr uint32_t draw_elements = offsetof(PanelServices, draw_elements);
constexpr uint32_t uninstall_elements = offsetof(PanelServices, uninstall_elements);
constexpr uint32_t install_mouse_areas = offsetof(PanelServices, install_mouse_areas);
constexpr uint32_t register_mouse_areas = offsetof(PanelServices, register_mouse_areas);
constexpr uint32_t uninstall_mouse_areas = offsetof(PanelServices, uninstall_mouse_areas);
constexpr uint32_t trigger_event = offsetof(PanelServices, trigger_event);
constexpr uint32_t read_variable = offsetof(PanelServices, read_variable);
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

// The mouse events an area selects in event_flags. The bench knows one: a
// left-button press, what the homing gauge's area asks for.
constexpr uint32_t MouseLeftPress = 0x20000000;
// The event the bench sends an area: the left press if it selects it,
// else the lowest event it selects; 0 for an area that selects none.
uint32_t mouse_event_for(const MouseArea& area);

// Raised by the bench's stand-ins for ExitProcess and the like, which it
// puts in the module's import table.
constexpr uint32_t kExitTrapCode = 0xE0474155;
