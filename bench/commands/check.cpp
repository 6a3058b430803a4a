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
    bench_.reset();
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());  // those still loaded stay
  }

  // False when the file is not a gauge module (said, with the exit status).
  bool run(int& status) {
    if (!open(false) && !bench_->moved_failed) {
      if (!bench_->load_fault) {
        std::fprintf(stderr, "error: %s\n", bench_->error.c_str());
        status = 2;
        return false;
      }
      add("file", Fail, "the entry routine faulted while Windows loaded it: " + bench_->error);
      return true;
    }
    file();
    imports();
    relocation();
    if (!bench_->module) {  // it does not load here at all
      for (const char* row : {"records", "routines", "fpu", "inputs", "clicks", "reload", "memory", "cost"})
        add(row, Fail, "not run: the module does not load");
      return true;
    }
    records();
    // Memory is measured before anything has run the gauge for long: what
    // a leaking gauge takes stays taken after it is unloaded, and the
    // fuzzing could have taken all there is.
    const Row memory_row = memory();
    routines();
    fpu();
    inputs();
    clicks();
    reload();
    add(memory_row.name, memory_row.result, memory_row.found);
    cost();
    return true;
  }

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
  std::string path_;
  Options options_;
  std::vector<Row> rows_;
  std::unique_ptr<Bench> bench_;
  size_t seen_ = 0;             // problems already reported in a row
  bool moved_ = false;          // loads away from its preferred base
  bool copies_needed_ = false;  // a load faulted: load copies from now on
  std::vector<std::string> copies_;

  void add(const char* name, Result result, const std::string& found) {
    rows_.push_back({name, result, found});
    std::printf("%s %-10s %s\n", kResultNames[result], name, found.c_str());
    std::fflush(stdout);
  }

  // A freshly loaded, installed gauge (the one before goes first: one
  // bench drives the services at a time). A module that faulted stays
  // loaded, as it is not safe to unload, so from then on each load is of a
  // copy of the file: a new instance, with its own state.
  bool open(bool moved) {
    if (bench_ && bench_->faulted) copies_needed_ = true;
    bench_.reset();
    std::string file = path_;
    if (copies_needed_) {
      file = module_copy_path("check", copies_.size() + 1);
      if (CopyFileA(path_.c_str(), file.c_str(), FALSE)) copies_.push_back(file);
    }
    bench_ = std::make_unique<Bench>();
    bench_->timeout_ms = options_.timeout_ms;
    bench_->reserve_preferred_base = moved;
    seen_ = 0;
    if (!bench_->load(file)) return false;
    bench_->file_name = path_.substr(path_.find_last_of("/\\") + 1);  // in what it reports
    bench_->routine(1, 0x00C0FFEE);  // gauge_install
    bench_->calls.clear();
    return true;
  }
  // A fresh load for each row, so that no row inherits what the one before
  // left in the module (unless it faulted: then Windows keeps it loaded).
  // What loading and installing found belongs to the records row.
  Bench& gauge() {
    open(moved_);
    seen_ = bench_->problems.size();
    return *bench_;
  }
  // The first problem since the row began, or an empty string.
  std::string new_problem() const {
    return bench_->problems.size() > seen_ ? bench_->problems[seen_] : "";
  }
  // One update of the gauge: gauge_update, the callbacks in it.
  void frame(Bench& b) {
    b.routine(3);
    b.calls.clear();
  }
  // The variables the gauge reads: named in its records, and read in an
  // update and a click.
  std::vector<uint32_t> variables_read(Bench& b) {
    b.calls.clear();
    b.routine(3);
    for (MouseArea* m : b.mouse_areas())
      if (m->kind == Child && m->event_flags && m->handler) {
        b.click_area(m, m->x, m->y);
        b.click_area(m, m->x, m->y);  // twice: as it was
      }
    const std::vector<uint32_t> tokens = b.variables_read();
    b.calls.clear();
    return tokens;
  }
  std::string module_name() const {
    return path_.find(' ') == std::string::npos ? path_ : "\"" + path_ + "\"";
  }

  void file() {
    const PeFile& pe = bench_->pe;
    std::vector<std::string> wrong;
    for (const PeExport& e : pe.exports)
      if (e.name != "ImportTable" && e.name != "Linkage")
        wrong.push_back("exports " + (e.name.empty() ? "ordinal " + std::to_string(e.ordinal) : e.name) +
                        " besides ImportTable and Linkage");
    for (const PeSection& s : pe.sections)
      if (s.writable() && s.executable())
        wrong.push_back("section " + s.name + " is both writable and executable");
    std::string bitmaps;
    for (ElementHeader* e : bench_->elements()) {
      if (e->resource_id < 0) continue;
      if (!pe.find_resource(2, uint32_t(e->resource_id)))
        wrong.push_back(bench_->element_label(e) + " names bitmap " + std::to_string(e->resource_id) +
                        ", which the file does not carry");
      else
        (bitmaps += ' ') += std::to_string(e->resource_id);
    }
    if (!wrong.empty()) return add("file", Fail, wrong[0]);
    add("file", Pass, "a 32-bit DLL exporting ImportTable (1) and Linkage (2), " +
                          std::to_string(pe.sections.size()) + " sections, bitmaps" +
                          (bitmaps.empty() ? " none" : bitmaps));
  }

  void imports() {
    const PeFile& pe = bench_->pe;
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
      return add("imports", Fail, "imports " + runtime + ", a C/C++ runtime that a plain Windows 95 "
                                  "does not have; link the runtime in statically or do without it (imports: " +
                                  list + ")");
    if (pe.directory_size[9])
      return add("imports", Fail, "has a TLS directory: static thread-local storage in a DLL "
                                  "loaded by LoadLibrary fails before Windows Vista (imports: " + list + ")");
    if (!newer.empty())
      return add("imports", Warn, "imports " + newer + ", which Windows 95 lacks (imports: " + list + ")");
    add("imports", Pass, list);
  }

  void relocation() {
    const uint32_t base = bench_->pe.image_base, size = bench_->pe.reloc_size;
    const bool moved = open(true);
    if (!moved) {
      const std::string why = bench_->error;
      open(false);  // the rows after this one drive it where it loads, if it does
      return add("relocation", Fail, size ? "cannot be loaded away from its preferred base: " + why
                                          : "no relocation table: Windows cannot load it anywhere but at 0x" +
                                                hex(base) + ", which another gauge in the panel may hold");
    }
    moved_ = true;
    const uintptr_t at = reinterpret_cast<uintptr_t>(bench_->module);
    if (at == base)
      return add("relocation", Fail, "Windows did not move it off its preferred base 0x" + hex(base) +
                                         ", so its relocation table went untried");
    add("relocation", Pass, "moved from 0x" + hex(base) + " to 0x" + hex(uint32_t(at)) + " by its " +
                                std::to_string(size) + " bytes of relocations");
  }
  static std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08X", v);
    return s;
  }

  void records() {
    Bench& b = gauge();
    seen_ = 0;
    b.check_records();
    const size_t elements = b.elements().size(), areas = b.mouse_areas().size();
    const std::string problem = new_problem();
    if (!problem.empty()) return add("records", Fail, problem);
    add("records", Pass, std::to_string(elements) + " elements, " + std::to_string(areas) +
                             " mouse records, every pointer inside the module and every record writable");
  }

  // The seven routines, in the order the host calls them, twice; each must
  // call its services with the gauge's own records, pass on its argument
  // and hand back what the last service returned. Different results each
  // time, so a routine that keeps one shows.
  void routines() {
    Bench& b = gauge();
    b.evaluate_on_update = false;
    b.routine(6);  // from an installed gauge to a fresh start
    const uint32_t first = uint32_t(reinterpret_cast<uintptr_t>(b.header->elements[0]));
    const uint32_t header = uint32_t(reinterpret_cast<uintptr_t>(b.header));
    uint32_t mouse = 0;  // the mouse list install handed over
    std::string wrong;
    for (int round = 1; round <= 2 && wrong.empty(); ++round) {
      for (uint32_t& r : b.results) r = r ? (r & 0xFF00FFFF) | uint32_t(round) << 16 : 0;
      for (int i = 0; i < 7 && wrong.empty() && !b.faulted; ++i) {
        const uint32_t arg = i == 1 ? 0x1A2B3C40u + round : i == 4 ? 0x50u + round : 0;
        b.calls.clear();
        const uint32_t result = b.routine(i, arg);
        if (i == 1 && b.calls.size() > 1) mouse = b.calls[1].args[0];
        auto* image = reinterpret_cast<StaticImageElement*>(b.header->elements[0]);
        const uint32_t image_4 = uint32_t(reinterpret_cast<uintptr_t>(image->host_image)) + 4;
        struct Expected {
          uint32_t offset, args[3];
        };
        std::vector<Expected> want;
        switch (i) {
          case 0: want = {{0x60, {first}}}; break;
          case 1: want = {{0x64, {first, arg}}, {0x80, {mouse, header, image_4}}, {0x84, {mouse, header}}}; break;
          case 2: want = {{0x68, {first}}}; break;
          case 3: want = {{0x6C, {first}}}; break;
          case 4: want = {{0x70, {first, arg}}}; break;
          case 5: want = {{0x74, {first}}}; break;
          case 6: want = {{0x88, {mouse, header}}, {0x7C, {first}}}; break;
        }
        std::string got;
        for (const ServiceCall& c : b.calls) {
          got += std::string(got.empty() ? "" : ", ") + service_name(c.offset) + "(";
          for (int a = 0; a < c.arg_count; ++a) (got += a ? " " : "") += hex(c.args[a]);
          got += ")";
        }
        bool same = b.calls.size() == want.size();
        for (size_t k = 0; same && k < want.size(); ++k) {
          same = b.calls[k].offset == want[k].offset;
          for (int a = 0; same && a < b.calls[k].arg_count; ++a) same = b.calls[k].args[a] == want[k].args[a];
        }
        const std::string name = Bench::routine_name(i);
        const uint32_t expected = b.results[want.back().offset / 4];
        if (!same)
          wrong = name + " (round " + std::to_string(round) + ") called " + (got.empty() ? "nothing" : got) +
                  "; the host expects " + service_name(want[0].offset) + (want.size() > 1 ? " and the rest" : "") +
                  " with the gauge's own records" + (i == 1 || i == 4 ? " and its argument 0x" + hex(arg) : "");
        else if (result != expected)
          wrong = name + " (round " + std::to_string(round) + ") returned 0x" + hex(result) + ", not 0x" +
                  hex(expected) + " from " + service_name(want.back().offset);
        else if (b.import_table->services != b.table)
          wrong = name + " wrote into ImportTable's services slot, which is the host's";
      }
    }
    const std::string problem = new_problem();  // the next row loads the gauge afresh
    if (!problem.empty()) return add("routines", Fail, problem);
    if (!wrong.empty()) return add("routines", Fail, wrong);
    add("routines", Pass, "query, install, initialize, update, generate, draw, uninstall, twice: each "
                          "called its services in order and handed back their results; the service "
                          "table unchanged");
  }

  void fpu() {
    const std::vector<uint32_t> tokens = variables_read(gauge());
    Bench& b = gauge();
    const FpuComparison c = compare_fpu_states(b, tokens, std::size(kHostFpuStates));
    const std::string problem = new_problem();
    if (!problem.empty()) return add("fpu", Fail, problem);
    if (!c.differences.empty())
      return add("fpu", Warn, c.differences[0] +
                                  (c.differences.size() > 1 ? " (and under " + std::to_string(c.differences.size() - 1) +
                                                                  " more states)"
                                                            : ""));
    add("fpu", Pass, "the same results and texts under " + std::to_string(std::size(kHostFpuStates)) +
                         " host FPU states over " + std::to_string(c.frames) +
                         " frames; every control word given back" +
                         (c.loads_round ? " (this processor rounds x87 loads to the precision control, "
                                          "which an x87 does not: results under 24- and 53-bit precision "
                                          "were checked for faults only)"
                                        : ""));
  }

  void inputs() {
    FuzzOptions o;
    o.tokens = variables_read(gauge());
    Bench& b = gauge();
    o.seconds = options_.seconds;
    const FuzzResult r = fuzz(b, o);
    std::string names;
    for (uint32_t t : o.tokens) names += (names.empty() ? "" : ", ") + variable_label(t);
    if (r.failures)
      return add("inputs", Fail, r.first + "; replay: bench dump " + module_name() + r.replay);
    add("inputs", Pass, std::to_string(r.cases) + " evaluations with random " +
                            (names.empty() ? std::string("(no variables read)") : names) +
                            " and clicks between, under random host FPU states: no fault, every text in its buffer");
  }

  void clicks() {
    Bench& b = gauge();
    int areas = 0, done = 0;
    std::string replay;  // every click so far, as bench dump takes them
    for (MouseArea* m : b.mouse_areas()) {
      if (m->kind != Child || !m->event_flags || !m->handler) continue;
      ++areas;
      const int x0 = m->x, y0 = m->y, x1 = m->x + std::max(m->width, 1) - 1, y1 = m->y + std::max(m->height, 1) - 1;
      const int points[5][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}};
      for (int round = 0; round < 3 && !b.faulted; ++round)
        for (const auto& p : points) {
          b.click_area(m, p[0], p[1]);
          frame(b);
          ++done;
          replay += " click=" + std::to_string(p[0]) + "," + std::to_string(p[1]);
          const std::string problem = new_problem();
          if (!problem.empty()) return add("clicks", Fail, problem + "; replay: bench dump " + module_name() + replay);
        }
    }
    add("clicks", Pass, areas ? std::to_string(done) + " clicks on " + std::to_string(areas) +
                                    " area(s), at the corners and centre, an update after each"
                              : "no mouse area with a handler");
  }

  void reload() {
    Bench& b = gauge();
    frame(b);
    const size_t callbacks = b.readings.size();
    b.routine(6);  // the panel closed
    b.routine(1, 0x00C0FFEE);  // and opened again
    frame(b);
    std::string problem = new_problem();
    if (problem.empty() && b.readings.size() != callbacks)
      problem = "after uninstall and install the update called " + std::to_string(b.readings.size()) +
                " callbacks, not " + std::to_string(callbacks);
    if (!problem.empty()) return add("reload", Fail, problem + " (uninstalled and installed again)");
    bench_.reset();  // FreeLibrary
    if (!open(false)) return add("reload", Fail, "loaded a second time: " + bench_->error);
    Bench& again = gauge();
    frame(again);
    problem = new_problem();
    if (problem.empty() && again.readings.size() != callbacks)
      problem = "loaded again, the update called " + std::to_string(again.readings.size()) + " callbacks, not " +
                std::to_string(callbacks);
    if (!problem.empty()) return add("reload", Fail, problem + " (unloaded and loaded again)");
    add("reload", Pass, "uninstalled and installed again, unloaded and loaded again: it still evaluates");
  }

  // Frames a gauge may take something in: heap, memory, GDI and USER
  // objects, handles. A module must not allocate per frame.
  Row memory() {
    Bench& b = gauge();
    for (int i = 0; i < 50 && !b.faulted; ++i) frame(b);  // warm-up: the bench's own first allocations
    const Usage before = usage();
    const double start = now_ms();
    int frames = 0;
    while (frames < 2000 && now_ms() - start < 8000 && !b.faulted) frame(b), ++frames;
    const Usage after = usage();
    const std::string problem = new_problem();
    if (!problem.empty()) return {"memory", Fail, problem};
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
      return {"memory", Fail, line};
    }
    return {"memory", Pass, std::to_string(frames) + " frames: heap, committed memory, GDI and USER objects "
                            "and handles did not grow"};
  }

  void cost() {
    Bench& b = gauge();
    for (int i = 0; i < 20 && !b.faulted; ++i) frame(b);  // warm-up: fonts, caches
    std::vector<double> times;
    const double start = now_ms();
    while (times.size() < 200 && now_ms() - start < 5000 && !b.faulted) {
      const double t0 = now_ms();
      frame(b);
      times.push_back(now_ms() - t0);
    }
    const std::string problem = new_problem();
    if (!problem.empty() || times.empty()) return add("cost", Fail, problem.empty() ? "no frame finished" : problem);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    char line[200];
    std::snprintf(line, sizeof line, "median frame %.3f ms over %d frames (update and callbacks), %.1f%% of "
                  "the host's %.0f ms frame period", median, int(times.size()), 100 * median / kFramePeriodMs,
                  kFramePeriodMs);
    add("cost", median > kFramePeriodMs ? Fail : median > kFramePeriodMs / 10 ? Warn : Pass, line);
  }
};

}  // namespace

int command_check(int argc, char** argv, const Options& options) {
  if (argc != 3) return -1;
  Check check(argv[2], options);
  int status = 0;
  if (!check.run(status)) return status;
  return check.report();
}
