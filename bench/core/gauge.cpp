// One gauge: its routines, the host's pass over its tree (refresh the
// variables, call the callbacks, check the text buffers), and clicks.
#include "bench/core/gauge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/core/bitmap.h"
#include "bench/core/module.h"

namespace {
// Passes a host address as a 32-bit argument word; the bench runs as 32-bit x86 code (the guard
// sets Esp and Eip), so the pointer fits.
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

Gauge::Gauge(Module& m, GaugeHeader* h) : module(m), host(m.host), header(h) {
  // Each text buffer: guard, text, long guard, then a page that faults.
  constexpr size_t kPage = 4096, kUsable = kTextGuard + kTextSize + kTextTail;
  // The no-access page must start right after the usable span, so that span must be whole pages:
  // 16 + 64 + 20400 = 20480, five pages.
  static_assert(kUsable % kPage == 0);
  for (char*& text : text_buffers) {
    char* block = static_cast<char*>(VirtualAlloc(nullptr, kUsable + kPage, MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    // When VirtualAlloc fails, the slot stays null, and the later steps that use the buffers skip
    // it.
    if (block) VirtualProtect(block + kUsable, kPage, PAGE_NOACCESS, &old);
    // Stored past the front guard; the destructor subtracts kTextGuard to get back the block that
    // VirtualAlloc returned.
    text = block ? block + kTextGuard : nullptr;
  }
}

Gauge::~Gauge() {
  for (char* text : text_buffers)
    if (text) VirtualFree(text - kTextGuard, 0, MEM_RELEASE);
}

std::string Gauge::name() const {
  std::string out;
  // Each byte is checked to lie in the module before it is read; the copy stops at a zero, at the
  // first unreadable byte, or at 255 characters.
  for (const char* c = header->name; module.module_record(c, 1) && *c && out.size() < 255; ++c) out += *c;
  return out;
}

ElementHeader* Gauge::first_element() const {
  // Only the slot holding the first pointer is checked here; the pointer it holds is returned
  // unchecked, and picture_size checks it before use.
  return module.module_record(header->elements, sizeof *header->elements) ? header->elements[0] : nullptr;
}

bool Gauge::picture_size(int& width, int& height) const {
  Image background;
  const ElementHeader* first = first_element();
  // load_bitmap reports a failure as a non-empty string; an empty one means background was filled.
  if (!first || !module.module_record(first, sizeof *first) ||
      !load_bitmap(module.handle, first->resource_id, background).empty())
    return false;
  width = background.width, height = background.height;
  return true;
}

uint32_t Gauge::routine(Routine r, uint32_t argument) {
  // A routine that takes an argument must remove its own 4 bytes. Leaf is false, so control_in
  // stays 0 and the routine runs under the current control word.
  const uint32_t bytes = routine_takes_argument(r) ? 4 : 0;
  return host.call(module, routine_name(r), routine_address(*header, r), &argument, bytes, int(bytes),
                   Returns::Word, false)
      .eax;
}

void Gauge::give_host_records() {
  walk_elements();
  int images = 0, texts = 0;
  for (ElementHeader* el : elements_) {
    // A read-only element gets nothing, and the counters do not advance, so the next element of
    // that type takes the record instead.
    if (!module.module_writable(el, element_size(el->element_type))) {
      host.fault(element_label(el) + " lies in read-only memory, where the host cannot write its fields");
      continue;
    }
    if (el->element_type == StaticImage && images < kImages)
      reinterpret_cast<StaticImageElement*>(el)->host_image = host_images[images++];
    // In tree order, the nth string element gets text_buffers[n], and only while that buffer
    // exists; evaluate counts string elements in the same order to find each one's buffer.
    if (el->element_type == String && texts < kTexts && text_buffers[texts]) {
      char* text = text_buffers[texts++];
      // The 0xA5 fill over guard, text and tail lets evaluate find any byte a callback changes.
      std::memset(text - kTextGuard, 0xA5, kTextGuard + kTextSize + kTextTail);
      text[0] = 0;
      reinterpret_cast<StringElement*>(el)->text = text;
    }
  }
}

void Gauge::evaluate() {
  readings.clear();
  int texts = 0, index = 0;
  for (ElementHeader* e : elements()) {
    ++index;
    char what[64];
    auto refresh = [&](ModuleVariable& v) {
      // Copied as bytes so that a signalling NaN keeps its bits; a token of 0 names no variable,
      // and the low 8 bits index the 256-entry store.
      if (v.token) std::memcpy(&v.value, &host.variables[v.token & 255], 8);
    };
    // The callback gets the address of the element's embedded variable as its one 4-byte argument,
    // and is expected to return a double in ST(0).
    auto variable_callback = [&](ModuleVariable& source, VariableCallback cb, int axis, const char* kind) {
      if (!cb) return;
      refresh(source);
      const uint32_t arg = word(&source);
      std::snprintf(what, sizeof what, "the %s of element %d (%s)", kind, index, element_kind(e->element_type));
      readings.push_back({e, axis, host.call(module, what, reinterpret_cast<void*>(cb), &arg, 4, 4), "", false});
    };
    // The test comes before the type dispatch because refresh writes into the element.
    if (!module.module_writable(e, element_size(e->element_type))) continue;  // reported at install
    if (e->element_type == Needle) {
      auto* n = reinterpret_cast<NeedleElement*>(e);
      variable_callback(n->source, n->callback, -1, "callback");
    } else if (e->element_type == Slider) {
      auto* s = reinterpret_cast<SliderElement*>(e);
      variable_callback(s->axis_x.source, s->axis_x.callback, 0, "x callback");
      variable_callback(s->axis_y.source, s->axis_y.callback, 1, "y callback");
    } else if (e->element_type == String && texts < kTexts) {
      auto* s = reinterpret_cast<StringElement*>(e);
      char* text = text_buffers[texts++];
      for (auto& v : s->sources) refresh(v);
      // Skipped too when the element's text pointer is no longer the buffer given to it.
      if (!s->callback || !text || s->text != text) continue;
      // The host's buffer keeps what was written before; everything past
      // max_length + 1 bytes, and the guard in front, must stay untouched.
      const size_t limit = s->max_length >= 0 && s->max_length < int(kTextSize) ? s->max_length + 1 : kTextSize;
      char* const start = text - kTextGuard;
      char* const end = text + kTextSize + kTextTail;
      std::memset(start, 0xA5, kTextGuard);
      // With a limit of 11, this fills 64 + 20400 - 11 = 20453 bytes after the usable part.
      std::memset(text + limit, 0xA5, end - (text + limit));
      // Two zero words are the 8 bytes of a double argument, which the callback must remove.
      const uint32_t arg[2] = {0, 0};  // the host passes 0.0
      std::snprintf(what, sizeof what, "the text callback of element %d (String)", index);
      Reading r{e, -1, host.call(module, what, reinterpret_cast<void*>(s->callback), arg, 8, 8), "", false};
      size_t past = 0;
      bool before = false;
      for (char* p = start; p < text; ++p) before |= uint8_t(*p) != 0xA5;
      // Scans back from the end for the last changed byte. With a limit of 11, a 20-character text
      // plus its zero changes text[20], so past = 21 - 11 = 10.
      for (char* p = end; p > text + limit; --p)
        if (uint8_t(p[-1]) != 0xA5) {
          past = p - (text + limit);
          break;
        }
      // strnlen stops at the limit, so an unterminated text is cut there.
      r.text.assign(text, strnlen(text, limit));
      char line[400];
      const std::string may_use = std::to_string(limit) + " bytes it may use (max_length " +
                                  std::to_string(s->max_length) + " and the terminating zero)";
      if (r.call.faulted && past && !host.problems.empty()) {
        // An overrun that faulted: on the page behind the guard when it
        // wrote all of it, or farther (a copy that writes its end first).
        // The overrun is the news; the exception's own words follow.
        r.overflow = true;
        std::string& fault = host.problems.back();
        const std::string own = std::string(what) + ": ";
        // Host::call pushed the fault line as "what: exception"; the prefix is removed so the
        // exception text can follow the overrun.
        const std::string exception = fault.rfind(own, 0) == 0 ? fault.substr(own.size()) : fault;
        // A changed last guard byte means the writes reached the no-access page, so past is only a
        // lower bound.
        if (uint8_t(end[-1]) != 0xA5)
          std::snprintf(line, sizeof line, "%s wrote more than %zu byte(s) past the %s, through the host's guard, "
                        "and faulted beyond it: %s", what, past, may_use.c_str(), exception.c_str());
        else
          std::snprintf(line, sizeof line, "%s wrote %zu byte(s) past the %s, and faulted: %s", what, past,
                        may_use.c_str(), exception.c_str());
        fault = line;
      } else if (before || past) {
        r.overflow = true;
        const std::string beyond = std::to_string(past) + " byte(s) past the " + may_use;
        std::snprintf(line, sizeof line, "%s wrote %s%s", what,
                      !before ? "" : past ? "before its buffer and " : "before its buffer", past ? beyond.c_str() : "");
        host.problems.push_back(line);
      } else if (r.text.size() >= limit) {
        // Nothing written past the limit, but no zero within it either.
        r.overflow = true;
        std::snprintf(line, sizeof line, "%s wrote no terminating zero in the %s: the host would read on past "
                      "them", what, may_use.c_str());
        host.problems.push_back(line);
      }
      readings.push_back(r);
    }
  }
}

bool Gauge::click(int x, int y) {
  // The innermost child area holding the point that selects an event.
  MouseArea* target = nullptr;
  // depth rises at each Parent and falls at each ParentEnd. The strict > keeps the first match at
  // the deepest level, so a later area at the same depth does not replace it.
  int depth = 0, target_depth = -1;
  for (MouseArea* m : mouse_areas()) {
    if (m->kind == Parent) ++depth;
    if (m->kind == ParentEnd) --depth;
    // The right and bottom edges are exclusive: an area at x = 10 with width 5 takes x from 10 to
    // 14.
    if (m->kind == Child && x >= m->x && x < m->x + m->width && y >= m->y && y < m->y + m->height &&
        mouse_event_for(*m) && m->handler && depth > target_depth) {
      target = m;
      target_depth = depth;
    }
  }
  if (!target) return false;
  click_area(target, x, y);
  return true;
}

void Gauge::click_area(MouseArea* area, int x, int y) {
  const uint32_t event = mouse_event_for(*area);
  if (!event) return;  // the host sends such an area nothing
  // A member rather than a local holds the point, so the address handed over stays valid for the
  // whole call; the handler removes 8 bytes.
  click_point[0] = x, click_point[1] = y;
  const uint32_t args[2] = {word(click_point), event};
  host.call(module, "the mouse handler", reinterpret_cast<void*>(area->handler), args, 8, 8, Returns::Word);
}

std::vector<uint32_t> Gauge::variables_read() {
  std::vector<uint32_t> tokens;
  auto add = [&](uint32_t token) {
    // Tokens of 0 are dropped, and a repeated token keeps the place where it was first seen.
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
  for (const ServiceCall& c : host.calls) {
    auto* v = reinterpret_cast<ModuleVariable*>(uintptr_t(c.args[0]));
    // The first argument of each logged read_variable call is taken as a variable record, and is
    // read only when it lies in the module.
    if (c.offset == service::read_variable && module.module_record(v, sizeof *v)) add(v->token);
  }
  return tokens;
}
