// bench check MODULE [--seconds N] [--json FILE]: is a gauge module ready
// to hand to pilots? One line per property, in this order, each PASS, WARN
// or FAIL with what was found (for a FAIL the first input that shows it,
// as a bench dump command line where there is one), then the verdict.
//
//   file        a 32-bit DLL of this format: exports, headers, sections, the
//               bitmaps its records name
//   imports     every DLL and function; a C/C++ runtime or static TLS fails
//   relocation  loaded away from its preferred base, as in a full panel
//   records     the tree, lists, pointers, writable records, bitmaps
//   routines    the seven routines in the host's order, twice over
//   fpu         every callback under each host FPU state
//   inputs      every variable it reads, fuzzed for --seconds (10)
//   clicks      every mouse area at its corners and centre, again and again
//   reload      uninstalled and installed again; unloaded and loaded again
//   memory      heap, committed memory, GDI and USER objects, handles over
//               thousands of frames
//   cost        the median frame against the host's 55 ms frame period
//
// Exit status 0 when nothing failed, 1 when something did, 2 when the file
// is not a gauge module.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/battery/fpu_states.h"
#include "bench/battery/fuzz.h"
#include "bench/commands/command.h"

namespace {

enum Result { Pass, Warn, Fail };
const char* const kResultNames[] = {"PASS", "WARN", "FAIL"};

struct Row {
  const char* name;
  Result result;
  std::string found;
};

// What a row found.
struct Found {
  Result result;
  std::string found;
};

// DLLs a plain Windows 95 does not have: C and C++ runtimes of every
// toolchain, by the start of their names.
constexpr const char* kRuntimeDlls[] = {"msvcrt", "msvcr", "msvcp", "vcruntime", "ucrtbase",
                                        "api-ms-win-", "concrt", "libgcc_s", "libstdc++",
                                        "libwinpthread", "libc++", "cygwin1", "msys-"};
// KERNEL32 functions a modern toolchain's start-up code pulls in that
// Windows 95 lacks, with the Windows that first exported each (the vendor's
// API reference, "minimum supported client", and the Windows 95 KERNEL32
// export list).
constexpr struct {
  const char* function;
  const char* since;
} kNewerFunctions[] = {
    {"IsDebuggerPresent", "Windows 98"},
    {"InitializeCriticalSectionAndSpinCount", "Windows 98"},
    {"IsProcessorFeaturePresent", "Windows 98"},
    {"AddVectoredExceptionHandler", "Windows XP"},
    {"GetModuleHandleExA", "Windows XP"},
    {"GetModuleHandleExW", "Windows XP"},
    {"InitializeSListHead", "Windows XP"},
    {"EncodePointer", "Windows XP SP2"},
    {"DecodePointer", "Windows XP SP2"},
    {"FlsAlloc", "Windows Vista"},
    {"GetTickCount64", "Windows Vista"},
    {"InitializeCriticalSectionEx", "Windows Vista"},
    {"GetSystemTimePreciseAsFileTime", "Windows 8"},
};

constexpr double kFramePeriodMs = 55;  // the host updates its gauges 18 times a second

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

double now_ms() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

// What the process holds that a gauge could take a frame at a time.
struct Usage {
  double heap = 0, committed = 0;     // bytes: heap blocks in use, private committed memory
  double gdi = 0, user = 0, handles = 0;
};

Usage usage() {
  Usage u;
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) u.heap += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  MEMORY_BASIC_INFORMATION m;
  for (char* p = nullptr; VirtualQuery(p, &m, sizeof m) == sizeof m; p = static_cast<char*>(m.BaseAddress) + m.RegionSize) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) u.committed += double(m.RegionSize);
    if (static_cast<char*>(m.BaseAddress) + m.RegionSize < p) break;
  }
  // Wine answers 0 to both counts; there the handles in use are counted
  // one by one (a GDI object by its index alone, as Wine takes it).
  u.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (!u.gdi)
    for (uintptr_t index = 0x20; index < 0x10000; ++index)
      u.gdi += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
  u.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles) {
    u.handles = handles;
  } else {
    for (uintptr_t h = 4; h < 0x10000; h += 4)
      u.handles += GetHandleInformation(reinterpret_cast<HANDLE>(h), &handles) != 0;
  }
  return u;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else out += c;
  }
  return out + "\"";
}

class Check {
 public:
  Check(std::string path, const Options& options) : path_(std::move(path)), options_(options) {}
  ~Check() {
    close();
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());  // those still loaded stay
  }

  // False when the file is not a gauge module (said, with the exit status).
  bool run(int& status);

  int report() const {
    int failed = 0, warned = 0;
    for (const Row& r : rows_) failed += r.result == Fail, warned += r.result == Warn;
    if (!failed)
      std::printf("verdict: ready\n");
    else
      std::printf("verdict: not ready (%d failed, %d warnings)\n", failed, warned);
    if (!options_.json.empty()) {
      FILE* f = std::fopen(options_.json.c_str(), "w");
      if (!f) {
        std::fprintf(stderr, "error: cannot write %s\n", options_.json.c_str());
        return 2;
      }
      std::fprintf(f, "{\n  \"module\": %s,\n  \"rows\": [\n", json_string(path_).c_str());
      for (size_t i = 0; i < rows_.size(); ++i)
        std::fprintf(f, "    {\"property\": %s, \"result\": \"%s\", \"found\": %s}%s\n",
                     json_string(rows_[i].name).c_str(), kResultNames[rows_[i].result],
                     json_string(rows_[i].found).c_str(), i + 1 < rows_.size() ? "," : "");
      std::fprintf(f, "  ],\n  \"failed\": %d,\n  \"warnings\": %d,\n  \"verdict\": \"%s\"\n}\n",
                   failed, warned, failed ? "not ready" : "ready");
      std::fclose(f);
    }
    return failed ? 1 : 0;
  }

 private:
  // The rows, in the order they are said, each a function that finds its
  // result on a fresh load of the module.
  struct RowSpec {
    const char* name;
    Found (Check::*run)();
    bool needs_module;  // drives the gauge: not run when the module does not load
    bool early;         // run before the others that drive the gauge
  };
  static const RowSpec kRows[];

  std::string path_;
  Options options_;
  PeFile pe_;                   // the file as read before it ran
  std::vector<Row> rows_;
  std::unique_ptr<Host> host_;
  Module* module_ = nullptr;    // loaded by host_, if it loads
  Gauge* gauge_ = nullptr;      // its gauge
  size_t seen_ = 0;             // problems already reported in a row
  bool moved_ = false;          // loads away from its preferred base
  bool copies_needed_ = false;  // a load faulted: load copies from now on
  std::vector<std::string> copies_;

  void add(const char* name, Result result, const std::string& found) {
    rows_.push_back({name, result, found});
    std::printf("%s %-10s %s\n", kResultNames[result], name, found.c_str());
    std::fflush(stdout);
  }

  // The host and the module go (FreeLibrary, unless it faulted).
  void close() {
    if (module_ && module_->faulted) copies_needed_ = true;
    module_ = nullptr;
    gauge_ = nullptr;
    host_.reset();
  }

  // A freshly loaded, installed gauge, in a host of its own. A module that
  // faulted stays loaded, as it is not safe to unload, so from then on each
  // load is of a copy of the file: a new instance, with its own state.
  LoadResult open(bool moved) {
    close();
    std::string file = path_;
    if (copies_needed_) {
      file = module_copy_path("check", copies_.size() + 1);
      if (CopyFileA(path_.c_str(), file.c_str(), FALSE)) copies_.push_back(file);
    }
    host_ = std::make_unique<Host>();
    host_->timeout_ms = options_.timeout_ms;
    seen_ = 0;
    // Named in what it reports as the user's file.
    LoadResult loaded = host_->load(file, {.reserve_preferred_base = moved,
                                           .name = path_.substr(path_.find_last_of("/\\") + 1)});
    if (!loaded) return loaded;
    module_ = loaded.module;
    gauge_ = &module_->gauge();
    gauge_->routine(Routine::Install, 0x00C0FFEE);
    host_->calls.clear();
    return loaded;
  }
  // A fresh load for each row, so that no row inherits what the one before
  // left in the module (unless it faulted: then Windows keeps it loaded).
  // What loading and installing found belongs to the records row.
  Gauge& gauge() {
    open(moved_);
    seen_ = host_->problems.size();
    return *gauge_;
  }
  // The first problem since the row began, or an empty string.
  std::string new_problem() const {
    return host_->problems.size() > seen_ ? host_->problems[seen_] : "";
  }
  // One update of the gauge: gauge_update, the callbacks in it.
  void frame(Gauge& g) {
    g.routine(Routine::Update);
    host_->calls.clear();
  }
  // Every area the host sends events to, as a list.
  static std::vector<MouseArea*> clickable(Gauge& g) {
    std::vector<MouseArea*> out;
    for (MouseArea* m : g.mouse_areas())
      if (m->kind == Child && mouse_event_for(*m) && m->handler) out.push_back(m);
    return out;
  }
  // The variables the gauge reads: named in its records, and read in an
  // update and a click.
  std::vector<uint32_t> variables_read(Gauge& g) {
    host_->calls.clear();
    g.routine(Routine::Update);
    for (MouseArea* m : clickable(g)) {
      g.click_area(m, m->x, m->y);
      g.click_area(m, m->x, m->y);  // twice: as it was
    }
    const std::vector<uint32_t> tokens = g.variables_read();
    host_->calls.clear();
    return tokens;
  }
  std::string module_name() const {
    return path_.find(' ') == std::string::npos ? path_ : "\"" + path_ + "\"";
  }
  static std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08X", v);
    return s;
  }
  static uint32_t word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

  Found file() {
    const PeFile& pe = pe_;
    std::vector<std::string> wrong;
    for (const PeExport& e : pe.exports)
      if (e.name != "ImportTable" && e.name != "Linkage")
        wrong.push_back("exports " + (e.name.empty() ? "ordinal " + std::to_string(e.ordinal) : e.name) +
                        " besides ImportTable and Linkage");
    for (const PeSection& s : pe.sections)
      if (s.writable() && s.executable())
        wrong.push_back("section " + s.name + " is both writable and executable");
    std::string bitmaps;
    for (ElementHeader* e : gauge_ ? gauge_->elements() : std::vector<ElementHeader*>()) {
      if (e->resource_id < 0) continue;
      if (!pe.find_resource(uintptr_t(RT_BITMAP), uint32_t(e->resource_id)))
        wrong.push_back(gauge_->element_label(e) + " names bitmap " + std::to_string(e->resource_id) +
                        ", which the file does not carry");
      else
        (bitmaps += ' ') += std::to_string(e->resource_id);
    }
    if (!wrong.empty()) return {Fail, wrong[0]};
    return {Pass, "a 32-bit DLL exporting ImportTable (1) and Linkage (2), " + std::to_string(pe.sections.size()) +
                      " sections, bitmaps" + (bitmaps.empty() ? " none" : bitmaps)};
  }

  Found imports() {
    const PeFile& pe = pe_;
    std::string list, runtime, newer;
    for (const PeImport& imp : pe.imports) {
      list += (list.empty() ? "" : "; ") + imp.dll + ":";
      for (const std::string& f : imp.functions) {
        list += " " + f;
        for (const auto& n : kNewerFunctions)
          if (f == n.function && newer.empty()) newer = imp.dll + "!" + f + " (from " + n.since + " on)";
      }
      for (const char* r : kRuntimeDlls)
        if (lower(imp.dll).rfind(r, 0) == 0 && runtime.empty()) runtime = imp.dll;
    }
    if (list.empty()) list = "nothing";
    if (!runtime.empty())
      return {Fail, "imports " + runtime + ", a C/C++ runtime that a plain Windows 95 does not have; link the "
                    "runtime in statically or do without it (imports: " + list + ")"};
    if (pe.directory_size[IMAGE_DIRECTORY_ENTRY_TLS])
      return {Fail, "has a TLS directory: static thread-local storage in a DLL loaded by LoadLibrary fails "
                    "before Windows Vista (imports: " + list + ")"};
    if (!newer.empty()) return {Warn, "imports " + newer + ", which Windows 95 lacks (imports: " + list + ")"};
    return {Pass, list};
  }

  Found relocation() {
    const uint32_t base = pe_.image_base, size = pe_.reloc_size;
    const LoadResult moved = open(true);
    if (!moved) {
      open(false);  // the rows after this one drive it where it loads, if it does
      return {Fail, size ? "cannot be loaded away from its preferred base: " + moved.error
                         : "no relocation table: Windows cannot load it anywhere but at 0x" + hex(base) +
                               ", which another gauge in the panel may hold"};
    }
    moved_ = true;
    const uintptr_t at = reinterpret_cast<uintptr_t>(module_->handle);
    if (at == base)
      return {Fail, "Windows did not move it off its preferred base 0x" + hex(base) +
                        ", so its relocation table went untried"};
    return {Pass, "moved from 0x" + hex(base) + " to 0x" + hex(uint32_t(at)) + " by its " + std::to_string(size) +
                      " bytes of relocations"};
  }

  Found records() {
    Gauge& g = gauge();
    seen_ = 0;
    g.check_records();
    const size_t elements = g.elements().size(), areas = g.mouse_areas().size();
    const std::string problem = new_problem();
    if (!problem.empty()) return {Fail, problem};
    return {Pass, std::to_string(elements) + " elements, " + std::to_string(areas) +
                      " mouse records, every pointer inside the module and every record writable"};
  }

  // The seven routines, in the order the host calls them, twice; each must
  // make the service calls the protocol gives it, with the gauge's own
  // records, pass on its argument and hand back what the last service
  // returned. Different results each time, so a routine that keeps one
  // shows.
  Found routines() {
    Gauge& g = gauge();
    Host& host = *host_;
    host.evaluate_on_update = false;
    g.routine(Routine::Uninstall);  // from an installed gauge to a fresh start
    ExpectedArguments records{word(g.first_element()), 0, 0, word(g.header), 0};
    std::string wrong;
    for (int round = 1; round <= 2 && wrong.empty(); ++round) {
      for (uint32_t& r : host.results) r = r ? (r & 0xFF00FFFF) | uint32_t(round) << 16 : 0;
      for (Routine routine : kRoutines) {
        if (!wrong.empty() || g.module.faulted) break;
        records.argument = routine == Routine::Install ? 0x1A2B3C40u + round
                           : routine == Routine::Generate ? 0x50u + round : 0;
        host.calls.clear();
        const uint32_t result = g.routine(routine, records.argument);
        if (routine == Routine::Install && host.calls.size() > 1) records.mouse_list = host.calls[1].args[0];
        auto* image = reinterpret_cast<StaticImageElement*>(g.first_element());
        records.host_image_4 = word(image->host_image) + 4;
        const std::vector<ServiceCall> want = expected_calls(routine, records);
        std::string got;
        for (const ServiceCall& c : host.calls) {
          got += std::string(got.empty() ? "" : ", ") + service_name(c.offset) + "(";
          for (int a = 0; a < c.arg_count; ++a) (got += a ? " " : "") += hex(c.args[a]);
          got += ")";
        }
        bool same = host.calls.size() == want.size();
        for (size_t k = 0; same && k < want.size(); ++k) {
          same = host.calls[k].offset == want[k].offset && host.calls[k].arg_count == want[k].arg_count;
          for (int a = 0; same && a < want[k].arg_count; ++a) same = host.calls[k].args[a] == want[k].args[a];
        }
        const std::string name = routine_name(routine);
        const uint32_t expected = host.results[want.back().offset / 4];
        if (!same)
          wrong = name + " (round " + std::to_string(round) + ") called " + (got.empty() ? "nothing" : got) +
                  "; the host expects " + service_name(want[0].offset) + (want.size() > 1 ? " and the rest" : "") +
                  " with the gauge's own records" +
                  (routine_takes_argument(routine) ? " and its argument 0x" + hex(records.argument) : "");
        else if (result != expected)
          wrong = name + " (round " + std::to_string(round) + ") returned 0x" + hex(result) + ", not 0x" +
                  hex(expected) + " from " + service_name(want.back().offset);
        else if (g.module.import_table->services != host.table)
          wrong = name + " wrote into ImportTable's services slot, which is the host's";
      }
    }
    const std::string problem = new_problem();  // the next row loads the gauge afresh
    if (!problem.empty()) return {Fail, problem};
    if (!wrong.empty()) return {Fail, wrong};
    return {Pass, "query, install, initialize, update, generate, draw, uninstall, twice: each called its "
                  "services in order and handed back their results; the service table unchanged"};
  }

  Found fpu() {
    const std::vector<uint32_t> tokens = variables_read(gauge());
    Gauge& g = gauge();
    const FpuComparison c = compare_fpu_states(g, tokens, std::size(kHostFpuStates));
    const std::string problem = new_problem();
    if (!problem.empty()) return {Fail, problem};
    if (!c.differences.empty())
      return {Warn, c.differences[0] + (c.differences.size() > 1
                                            ? " (and under " + std::to_string(c.differences.size() - 1) + " more states)"
                                            : "")};
    return {Pass, "the same results and texts under " + std::to_string(std::size(kHostFpuStates)) +
                      " host FPU states over " + std::to_string(c.frames) + " frames; every control word given back" +
                      (c.loads_round ? " (this processor rounds x87 loads to the precision control, which an x87 "
                                       "does not: results under 24- and 53-bit precision were checked for faults only)"
                                     : "")};
  }

  Found inputs() {
    FuzzOptions o;
    o.tokens = variables_read(gauge());
    Gauge& g = gauge();
    o.seconds = options_.seconds;
    const FuzzResult r = fuzz(g, o);
    std::string names;
    for (uint32_t t : o.tokens) names += (names.empty() ? "" : ", ") + variable_label(t);
    if (r.failures) return {Fail, r.first + "; replay: bench dump " + module_name() + r.replay};
    return {Pass, std::to_string(r.cases) + " evaluations with random " +
                      (names.empty() ? std::string("(no variables read)") : names) +
                      " and clicks between, under random host FPU states: no fault, every text in its buffer"};
  }

  // Every area at its corners and centre, each with the event it selects.
  Found clicks() {
    Gauge& g = gauge();
    int areas = 0, done = 0;
    std::string replay;  // every click so far, as bench dump takes them
    for (MouseArea* m : clickable(g)) {
      ++areas;
      const int x0 = m->x, y0 = m->y, x1 = m->x + std::max(m->width, 1) - 1, y1 = m->y + std::max(m->height, 1) - 1;
      const int points[5][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}};
      for (int round = 0; round < 3 && !g.module.faulted; ++round)
        for (const auto& p : points) {
          g.click_area(m, p[0], p[1]);
          frame(g);
          ++done;
          replay += " click=" + std::to_string(p[0]) + "," + std::to_string(p[1]);
          const std::string problem = new_problem();
          if (!problem.empty()) return {Fail, problem + "; replay: bench dump " + module_name() + replay};
        }
    }
    return {Pass, areas ? std::to_string(done) + " clicks on " + std::to_string(areas) +
                              " area(s), at the corners and centre, an update after each"
                        : "no mouse area with a handler"};
  }

  Found reload() {
    Gauge& g = gauge();
    frame(g);
    const size_t callbacks = g.readings.size();
    g.routine(Routine::Uninstall);  // the panel closed
    g.routine(Routine::Install, 0x00C0FFEE);  // and opened again
    frame(g);
    std::string problem = new_problem();
    if (problem.empty() && g.readings.size() != callbacks)
      problem = "after uninstall and install the update called " + std::to_string(g.readings.size()) +
                " callbacks, not " + std::to_string(callbacks);
    if (!problem.empty()) return {Fail, problem + " (uninstalled and installed again)"};
    close();  // FreeLibrary
    const LoadResult again_loaded = open(false);
    if (!again_loaded) return {Fail, "loaded a second time: " + again_loaded.error};
    Gauge& again = gauge();
    frame(again);
    problem = new_problem();
    if (problem.empty() && again.readings.size() != callbacks)
      problem = "loaded again, the update called " + std::to_string(again.readings.size()) + " callbacks, not " +
                std::to_string(callbacks);
    if (!problem.empty()) return {Fail, problem + " (unloaded and loaded again)"};
    return {Pass, "uninstalled and installed again, unloaded and loaded again: it still evaluates"};
  }

  // Frames a gauge may take something in: heap, memory, GDI and USER
  // objects, handles. A module must not allocate per frame. Measured before
  // anything has run the gauge for long: what a leaking gauge takes stays
  // taken after it is unloaded, and the fuzzing could have taken all there is.
  Found memory() {
    Gauge& g = gauge();
    for (int i = 0; i < 50 && !g.module.faulted; ++i) frame(g);  // warm-up: the bench's own first allocations
    const Usage before = usage();
    const double start = now_ms();
    int frames = 0;
    while (frames < 2000 && now_ms() - start < 8000 && !g.module.faulted) frame(g), ++frames;
    const Usage after = usage();
    const std::string problem = new_problem();
    if (!problem.empty()) return {Fail, problem};
    const struct {
      const char* what;
      double grew;
      bool bytes;
    } measures[] = {{"the process heap", after.heap - before.heap, true},
                    {"committed memory", after.committed - before.committed, true},
                    {"GDI objects", after.gdi - before.gdi, false},
                    {"USER objects", after.user - before.user, false},
                    {"open handles", after.handles - before.handles, false}};
    for (const auto& m : measures) {
      const bool leak = m.bytes ? m.grew >= 16384 && m.grew >= 8.0 * frames : m.grew >= std::max(8, frames / 4);
      if (!leak) continue;
      char line[200];
      std::snprintf(line, sizeof line, "%s grew by %.0f%s over %d frames, %.1f%s a frame", m.what, m.grew,
                    m.bytes ? " bytes" : "", frames, m.grew / frames, m.bytes ? " bytes" : "");
      return {Fail, line};
    }
    return {Pass, std::to_string(frames) + " frames: heap, committed memory, GDI and USER objects and handles "
                                           "did not grow"};
  }

  Found cost() {
    Gauge& g = gauge();
    for (int i = 0; i < 20 && !g.module.faulted; ++i) frame(g);  // warm-up: fonts, caches
    std::vector<double> times;
    const double start = now_ms();
    while (times.size() < 200 && now_ms() - start < 5000 && !g.module.faulted) {
      const double t0 = now_ms();
      frame(g);
      times.push_back(now_ms() - t0);
    }
    const std::string problem = new_problem();
    if (!problem.empty() || times.empty()) return {Fail, problem.empty() ? "no frame finished" : problem};
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    char line[200];
    std::snprintf(line, sizeof line, "median frame %.3f ms over %d frames (update and callbacks), %.1f%% of "
                  "the host's %.0f ms frame period", median, int(times.size()), 100 * median / kFramePeriodMs,
                  kFramePeriodMs);
    return {median > kFramePeriodMs ? Fail : median > kFramePeriodMs / 10 ? Warn : Pass, line};
  }
};

const Check::RowSpec Check::kRows[] = {
    // name, the function that finds it, whether it drives the gauge, early
    {"file", &Check::file, false, false},
    {"imports", &Check::imports, false, false},
    {"relocation", &Check::relocation, false, false},
    {"records", &Check::records, true, false},
    {"routines", &Check::routines, true, false},
    {"fpu", &Check::fpu, true, false},
    {"inputs", &Check::inputs, true, false},
    {"clicks", &Check::clicks, true, false},
    {"reload", &Check::reload, true, false},
    {"memory", &Check::memory, true, true},
    {"cost", &Check::cost, true, false},
};

bool Check::run(int& status) {
  const LoadResult loaded = open(false);
  if (loaded.status == LoadResult::Unusable) {
    std::fprintf(stderr, "error: %s\n", loaded.error.c_str());
    status = 2;
    return false;
  }
  if (loaded.status == LoadResult::Faulted) {
    add("file", Fail, "the entry routine faulted while Windows loaded it: " + loaded.error);
    return true;
  }
  pe_ = read_pe(path_);
  // The rows in order. Those that drive the gauge run only when it loads;
  // an early row runs before all of those, though it is said in its place.
  const size_t count = std::size(kRows);
  std::vector<Found> early(count);
  bool early_done = false;
  for (size_t i = 0; i < count; ++i) {
    const RowSpec& row = kRows[i];
    if (row.needs_module && !module_) {
      add(row.name, Fail, "not run: the module does not load");
      continue;
    }
    if (row.needs_module && !early_done) {
      early_done = true;
      for (size_t j = i; j < count; ++j)
        if (kRows[j].early) early[j] = (this->*kRows[j].run)();
    }
    const Found f = row.early ? early[i] : (this->*row.run)();
    add(row.name, f.result, f.found);
  }
  return true;
}

}  // namespace

int command_check(int, char** argv, const Options& options) {
  Check check(argv[2], options);
  int status = 0;
  if (!check.run(status)) return status;
  return check.report();
}
