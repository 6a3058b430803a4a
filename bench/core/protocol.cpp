/*
 * Maps routines and services to their names and spells out each routine's expected service calls.
 * The names come from the same macro lists (GAUGE_HEADER_ROUTINES, PANEL_SERVICES_USED) that lay
 * out the header slots and service offsets, so a routine's index or a service's offset looks up
 * its own name. expected_calls expands a routine's fixed contract into concrete ServiceCalls,
 * filling each argument by kind from the gauge's records.
 */
#include "bench/core/protocol.h"

#include <iterator>

namespace {

constexpr struct {
  uint32_t offset;
  const char* name;
} kServiceNames[] = {
#define BENCH_SERVICE_NAME(name) {service::name, #name},
    PANEL_SERVICES_USED(BENCH_SERVICE_NAME)
#undef BENCH_SERVICE_NAME
};

// What an argument of an expected call must be.
enum class Arg { Element, Argument, MouseList, Header, HostImage4 };
// One expected service call: its offset and how many of its three argument kinds are used.
struct Call {
  uint32_t offset;
  int count;
  Arg args[3];
};
struct Contract {
  int count;
  Call calls[3];
};
// By routine, in kRoutines order.
constexpr Contract kContracts[] = {
    {1, {{service::query_elements, 1, {Arg::Element}}}},
    {3,
     {{service::install_elements, 2, {Arg::Element, Arg::Argument}},
      {service::install_mouse_areas, 3, {Arg::MouseList, Arg::Header, Arg::HostImage4}},
      {service::register_mouse_areas, 2, {Arg::MouseList, Arg::Header}}}},
    {1, {{service::initialize_elements, 1, {Arg::Element}}}},
    {1, {{service::update_elements, 1, {Arg::Element}}}},
    {1, {{service::generate_elements, 2, {Arg::Element, Arg::Argument}}}},
    {1, {{service::draw_elements, 1, {Arg::Element}}}},
    {2,
     {{service::uninstall_mouse_areas, 2, {Arg::MouseList, Arg::Header}},
      {service::uninstall_elements, 1, {Arg::Element}}}},
};

}  // namespace

const char* routine_name(Routine routine) {
#define BENCH_ROUTINE_NAME(field) #field,
  static const char* const names[] = {GAUGE_HEADER_ROUTINES(BENCH_ROUTINE_NAME)};
#undef BENCH_ROUTINE_NAME
  // Ties the routine list to kRoutines, so that indexing by Routine's value reaches the matching
  // name.
  static_assert(std::size(names) == std::size(kRoutines));
  return names[int(routine)];
}

bool routine_takes_argument(Routine routine) {
  return routine == Routine::Install || routine == Routine::Generate;
}

const void* routine_address(const GaugeHeader& h, Routine routine) {
#define BENCH_ROUTINE_ADDRESS(field) reinterpret_cast<const void*>(h.field),
  // Built in header-slot order, so Routine's value indexes the routine's own function pointer.
  const void* const addresses[] = {GAUGE_HEADER_ROUTINES(BENCH_ROUTINE_ADDRESS)};
#undef BENCH_ROUTINE_ADDRESS
  return addresses[int(routine)];
}

const char* service_name(uint32_t offset) {
  for (const auto& s : kServiceNames)
    if (s.offset == offset) return s.name;
  // Offsets that PANEL_SERVICES_USED does not list come back as "?", which host_service_results
  // relies on to skip them.
  return "?";
}

std::vector<ServiceCall> expected_calls(Routine routine, const ExpectedArguments& records) {
  std::vector<ServiceCall> out;
  // kContracts is indexed by Routine's value, so its rows must follow the enum's order. Install
  // has three calls and Uninstall has two.
  const Contract& contract = kContracts[int(routine)];
  for (int i = 0; i < contract.count; ++i) {
    const Call& c = contract.calls[i];
    ServiceCall call{c.offset, {}, c.count};
    for (int a = 0; a < c.count; ++a)
      switch (c.args[a]) {
        case Arg::Element: call.args[a] = records.first_element; break;
        case Arg::Argument: call.args[a] = records.argument; break;
        case Arg::MouseList: call.args[a] = records.mouse_list; break;
        case Arg::Header: call.args[a] = records.header; break;
        case Arg::HostImage4: call.args[a] = records.host_image_4; break;
      }
    out.push_back(call);
  }
  return out;
}

uint32_t mouse_event_for(const MouseArea& area) {
  if (area.event_flags & MouseLeftPress) return MouseLeftPress;
  // ~x + 1 is -x in unsigned arithmetic, and x & -x keeps only the lowest set bit. For example,
  // 0b0110 gives 0b0010, and 0 gives 0.
  return area.event_flags & (~area.event_flags + 1);  // the lowest bit set
}
