// The bench host's core: the Bench itself, the gauge routines by number,
// the host's pass over the tree (refresh variables, call callbacks, check
// the text buffers), clicks, and host variables by name.
#include "bench/core/host.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

Bench* current_bench = nullptr;

long double BenchCall::st0_value() const {
  long double v = 0;
  std::memcpy(&v, st0, 10);
  return v;
}

// Narrows the 80-bit ST(0) to a double by its fields, and only where no bit
// is lost: the other way round from the module's widening, so a fault in
// either shows.
bool BenchCall::st0_is(uint64_t double_bits) const {
  uint64_t significand;
  uint16_t sign_exponent;
  std::memcpy(&significand, st0, 8);
  std::memcpy(&sign_exponent, st0 + 8, 2);
  const uint64_t sign = uint64_t(sign_exponent >> 15) << 63;
  const int exponent = sign_exponent & 0x7FFF;
  const bool integer_bit = significand >> 63;
  uint64_t narrow;
  if (exponent == 0 && significand == 0) {
    narrow = sign;
  } else if (exponent == 0x7FFF) {  // infinity or NaN, payload kept
    if (!integer_bit || (significand & 0x7FF)) return false;
    narrow = sign | 0x7FF0000000000000ull | ((significand << 1) >> 12);
  } else {
    const int unbiased = exponent - 16383;
    if (!integer_bit || unbiased > 1023 || unbiased < -1074) return false;
    if (unbiased >= -1022) {
      if (significand & 0x7FF) return false;
      narrow = sign | (uint64_t(unbiased + 1023) << 52) | ((significand << 1) >> 12);
    } else {  // a subnormal double
      const int shift = 11 + (-1022 - unbiased);
      if (shift < 64 && (significand & ((uint64_t{1} << shift) - 1))) return false;
      narrow = sign | (shift < 64 ? significand >> shift : 0);
    }
  }
  return narrow == double_bits;
}

PanelServices* bench_services();                 // services.cpp
void bench_service_results(uint32_t* results);

Bench::Bench() : table(bench_services()) {
  current_bench = this;
  bench_service_results(results);
  // Each text buffer: guard, text, long guard, then a page that faults.
  constexpr size_t kPage = 4096, kUsable = kTextGuard + kTextSize + kTextTail;
  static_assert(kUsable % kPage == 0);
  for (char*& text : text_buffers) {
    char* block = static_cast<char*>(VirtualAlloc(nullptr, kUsable + kPage, MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (block) VirtualProtect(block + kUsable, kPage, PAGE_NOACCESS, &old);
    text = block ? block + kTextGuard : nullptr;
  }
}

Bench::~Bench() {
  if (module && !faulted) FreeLibrary(module);
  for (char* text : text_buffers)
    if (text) VirtualFree(text - kTextGuard, 0, MEM_RELEASE);
  if (current_bench == this) current_bench = nullptr;
}

void Bench::fault(const std::string& line) {
  if (reported_.insert(line).second) problems.push_back(line);
}

const char* Bench::routine_name(int index) {
  static const char* const names[] = {"gauge_query", "gauge_install", "gauge_initialize",
                                      "gauge_update", "gauge_generate", "gauge_draw",
                                      "gauge_uninstall"};
  return index >= 0 && index < 7 ? names[index] : "?";
}

uint32_t Bench::routine(int index, uint32_t arg) {
  const void* fns[] = {reinterpret_cast<void*>(header->gauge_query),
                       reinterpret_cast<void*>(header->gauge_install),
                       reinterpret_cast<void*>(header->gauge_initialize),
                       reinterpret_cast<void*>(header->gauge_update),
                       reinterpret_cast<void*>(header->gauge_generate),
                       reinterpret_cast<void*>(header->gauge_draw),
                       reinterpret_cast<void*>(header->gauge_uninstall)};
  const bool takes_arg = index == 1 || index == 4;
  return call_checked(routine_name(index), fns[index], &arg, takes_arg ? 4 : 0, takes_arg ? 4 : 0,
                      Returns::Word, false)
      .eax;
}

void Bench::evaluate() {
  readings.clear();
  int texts = 0, index = 0;
  for (ElementHeader* e : elements()) {
    ++index;
    char what[64];
    auto refresh = [&](ModuleVariable& v) {
      if (v.token) std::memcpy(&v.value, &variables[v.token & 255], 8);
    };
    auto variable_callback = [&](ModuleVariable& source, VariableCallback cb, int axis,
                                 const char* kind) {
      if (!cb) return;
      refresh(source);
      uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&source));
      std::snprintf(what, sizeof what, "the %s of element %d (%s)", kind, index,
                    element_kind(e->element_type));
      Reading r{e, axis, call_checked(what, reinterpret_cast<void*>(cb), &arg, 4, 4), "", false};
      readings.push_back(r);
    };
    if (!module_writable(e, element_size(e->element_type))) continue;  // reported at install
    if (e->element_type == Needle) {
      auto* n = reinterpret_cast<NeedleElement*>(e);
      variable_callback(n->source, n->callback, -1, "callback");
    } else if (e->element_type == Slider) {
      auto* s = reinterpret_cast<SliderElement*>(e);
      variable_callback(s->axis_x.source, s->axis_x.callback, 0, "x callback");
      variable_callback(s->axis_y.source, s->axis_y.callback, 1, "y callback");
    } else if (e->element_type == String && texts < 8) {
      auto* s = reinterpret_cast<StringElement*>(e);
      char* text = text_buffers[texts++];
      for (auto& v : s->sources) refresh(v);
      if (!s->callback || !text || s->text != text) continue;
      // The host's buffer keeps what was written before; everything past
      // max_length + 1 bytes, and the guard in front, must stay untouched.
      const size_t limit = s->max_length >= 0 && s->max_length < int(kTextSize) ? s->max_length + 1
                                                                                : kTextSize;
      char* const start = text - kTextGuard;
      char* const end = text + kTextSize + kTextTail;
      std::memset(start, 0xA5, kTextGuard);
      std::memset(text + limit, 0xA5, end - (text + limit));
      const uint32_t arg[2] = {0, 0};  // the host passes 0.0
      std::snprintf(what, sizeof what, "the text callback of element %d (String)", index);
      Reading r{e, -1, call_checked(what, reinterpret_cast<void*>(s->callback), arg, 8, 8), "", false};
      size_t past = 0;
      bool before = false;
      for (char* p = start; p < text; ++p) before |= uint8_t(*p) != 0xA5;
      for (char* p = end; p > text + limit; --p)
        if (uint8_t(p[-1]) != 0xA5) {
          past = p - (text + limit);
          break;
        }
      r.text.assign(text, strnlen(text, limit));
      if (r.text.size() >= limit && !past) past = 1;  // not terminated within the limit
      if (before || past) {
        r.overflow = true;
        char line[200];
        std::snprintf(line, sizeof line, "%s wrote %s%zu byte(s) past the %zu it may use (max_length %d "
                      "and the terminating zero)", what, before ? "before its buffer and " : "", past,
                      limit, s->max_length);
        problems.push_back(line);
      }
      readings.push_back(r);
    }
  }
}

bool Bench::click(int x, int y) {
  // The innermost child area holding the point whose events include a click.
  MouseArea* target = nullptr;
  int depth = 0, target_depth = -1;
  for (MouseArea* m : mouse_areas()) {
    if (m->kind == Parent) ++depth;
    if (m->kind == ParentEnd) --depth;
    if (m->kind == Child && x >= m->x && x < m->x + m->width && y >= m->y &&
        y < m->y + m->height && (m->event_flags & ClickEventFlag) && m->handler &&
        depth > target_depth) {
      target = m;
      target_depth = depth;
    }
  }
  if (!target) return false;
  click_area(target, x, y);
  return true;
}

void Bench::click_area(MouseArea* area, int x, int y) {
  click_point[0] = x, click_point[1] = y;
  const uint32_t args[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(click_point)),
                            ClickEventFlag};
  call_checked("the mouse handler", reinterpret_cast<void*>(area->handler), args, 8, 8,
               Returns::Word);
}

std::vector<uint32_t> Bench::variables_read() {
  std::vector<uint32_t> tokens;
  auto add = [&](uint32_t token) {
    if (token && std::find(tokens.begin(), tokens.end(), token) == tokens.end()) tokens.push_back(token);
  };
  for (ElementHeader* e : elements()) {
    if (e->element_type == Needle) add(reinterpret_cast<NeedleElement*>(e)->source.token);
    if (e->element_type == String)
      for (const ModuleVariable& v : reinterpret_cast<StringElement*>(e)->sources) add(v.token);
    if (e->element_type == Slider) {
      add(reinterpret_cast<SliderElement*>(e)->axis_x.source.token);
      add(reinterpret_cast<SliderElement*>(e)->axis_y.source.token);
    }
  }
  for (const ServiceCall& c : calls) {
    auto* v = reinterpret_cast<ModuleVariable*>(uintptr_t(c.args[0]));
    if (c.offset == 0xA0 && module_record(v, sizeof *v)) add(v->token);
  }
  return tokens;
}

// What the bench knows of the host's variables: their units, and the range
// a flight gives them.
constexpr HostVariableInfo kVariables[] = {
    {"Auxiliary", Auxiliary, "no unit; named by the homing readout, never read", -1e6, 1e6},
    {"Latitude", Latitude, "metres north of the equator along a 40,007,000 m meridian",
     -90 * 111130.56, 90 * 111130.56},
    {"Longitude", Longitude, "2^48 per turn eastward from Greenwich", 0, 281474976710656.0},
    {"Heading", Heading, "degrees clockwise from north", 0, 360},
    {"LubePressure", LubePressure, "16384 per 100 PSI", 0, 16384 * 1.2},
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
  if (s.empty() || *end || n < 1 || n > 255) return false;
  token = static_cast<uint32_t>(n);
  return true;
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
