// The rows of bench check, each a property a gauge module needs before it
// goes to pilots, found on fresh loads of the module:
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
//               2000 frames, measured at 9 points: a FAIL for a rise at every
//               one, or a big growth kept; a WARN for rises at some
//   cost        the median frame against the host's 55 ms frame period
//   together    (a module of several gauges) all installed and run at once,
//               as alone; each uninstalled while the others go on
//
// In a module of several gauges, the rows from records to cost are said
// for each gauge, its name first.
//
// The first row to meet a fault says its likely cause; a later row that
// meets the same fault says so, not as a new finding. A call that does not
// return is the FAIL of the row it hung in, with what it was trying: the
// supervisor starts the worker anew, and the new one reads on in the notes
// where this one stopped.
#include "bench/battery/module_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/battery/fpu_states.h"
#include "bench/battery/fuzz.h"
#include "bench/battery/own_values.h"
#include "bench/core/core.h"
#include "bench/core/supervisor.h"
#include "bench/core/variables.h"

namespace {

using Row = CheckRow;
using Result = CheckRow::Result;
constexpr Result Pass = CheckRow::Pass, Warn = CheckRow::Warn, Fail = CheckRow::Fail;

// What a row found, with its figures, a FAIL's replay and the bench's line
// for the fault it met.
struct Found {
  Result result;
  std::string found;
  CheckFigures figures = {};
  std::vector<std::string> replay = {};
  std::string fault = {};
};

// The faults gauge makers meet most, by words of the bench's line, and
// what in their code most often causes each. The first that fits.
constexpr struct {
  const char* words;
  const char* cause;
} kLikelyCauses[] = {
    {"removed 0 bytes of arguments",
     "it is declared without the host's calling convention: declare it stdcall, as the frame's HOST_CALL does, "
     "so that it removes its own arguments"},
    {"bytes of arguments, not",
     "it is declared with other arguments than the host passes: declare it as the host calls it, stdcall "
     "(HOST_CALL)"},
    {"did not return within",
     "a loop that does not end for what it was given, or a wait that is never answered: bound every loop and "
     "wait, and test for infinities and NaNs before a loop"},
    {"changed the FPU control word",
     "it sets the x87 control word for its own sums: keep the host's (fnstcw) and load it back (fldcw) before "
     "returning"},
    {"left an unmasked floating-point exception pending",
     "an x87 instruction raised an exception the host has unmasked, often a conversion to an integer of a value "
     "out of range or not a number: test the value before"},
    {"did not preserve EBX, ESI, EDI and EBP",
     "code in assembly, or a routine declared with another calling convention: the host keeps its own values "
     "in those registers across the call"},
    {"left the direction flag set", "clear it (cld) before returning: the host's copies rely on it"},
    {"x87 stack",
     "a callback returns its value in ST(0), as a long double function declared HOST_CALL does, and leaves "
     "nothing else on the x87 stack"},
    {"wrote into the host's service table",
     "the table is the host's, shared by every gauge of the panel: call through it, never write into it"},
    {"access violation", "a pointer that is null, stale, or past the end of what it points into"},
    {"illegal instruction", "a call through a bad pointer, a broken stack, or an instruction this processor lacks"},
    {"divide by zero", "a division by a value that can be zero: test it first"},
    {"stack overflow", "recursion without end, or a large array on the stack"},
};

// A fault as rows compare it: the hexadecimal values in it (control words,
// statuses, addresses) masked, places in the module ("+0x1061") kept, so
// that one fault met under two FPU states is one.
std::string fault_key(const std::string& fault) {
  std::string key;
  for (size_t i = 0; i < fault.size(); ++i) {
    const bool hex = fault.compare(i, 2, "0x") == 0 && (i == 0 || fault[i - 1] != '+');
    if (!hex) {
      key += fault[i];
      continue;
    }
    key += "0x#";
    for (i += 2; i < fault.size() && std::isxdigit(static_cast<unsigned char>(fault[i])); ++i) {}
    --i;
  }
  return key;
}

const char* likely_cause(const std::string& fault) {
  for (const auto& c : kLikelyCauses)
    if (fault.find(c.words) != std::string::npos) return c.cause;
  return nullptr;
}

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

constexpr double kFramePeriodMs = kHostFramePeriodMs;

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

double now_ms() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

namespace {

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
    // Wine gives out the lowest free handle, so those in use lie together
    // at the bottom: counted up to 256 free ones in a row, as each costs a
    // call to the server (the whole range took a second under emulation).
    for (uintptr_t h = 4, unused = 0; h < 0x10000 && unused < 256; h += 4) {
      const bool open = GetHandleInformation(reinterpret_cast<HANDLE>(h), &handles);
      u.handles += open;
      unused = open ? 0 : unused + 1;
    }
  }
  return u;
}

// A measure, as each point of the frames sees it.
struct Measure {
  const char* what;    // in a sentence
  const char* name;    // in a list of those that did not grow
  double Usage::*field;
  bool bytes;
  const char* figure;  // its figures: <figure>_per_frame, _per_hour
  const char* rises;   // the figure for the measurements it rose at
};
constexpr Measure kMeasures[] = {
    {"the process heap", "heap", &Usage::heap, true, "heap_bytes", "heap_rises"},
    {"committed memory", "committed memory", &Usage::committed, true, "committed_bytes", "committed_rises"},
    {"GDI objects", "GDI objects", &Usage::gdi, false, "gdi_objects", "gdi_objects_rises"},
    {"USER objects", "USER objects", &Usage::user, false, "user_objects", "user_objects_rises"},
    {"open handles", "handles", &Usage::handles, false, "handles", "handles_rises"}};

constexpr double kFramesAnHour = 3600 * 1000 / kFramePeriodMs;

std::string number(const char* format, double value) {
  char out[32];
  std::snprintf(out, sizeof out, format, value);
  return out;
}

std::string join(const std::vector<std::string>& items, const char* between, const char* last) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : i + 1 == items.size() ? last : between) + items[i];
  return out;
}

}  // namespace

FrameGrowth measure_growth(const std::function<void()>& frame, const std::function<bool()>& stop) {
  // Measured before the frames and after each eighth of them: a leak takes
  // at every step, however little; a cache, or a heap that grows, once.
  // The first eighth is as many frames as fit in an eighth of the time, and
  // each after as many again, so the eighths are alike in frames on any
  // machine. A gauge that grows slow is cut short.
  constexpr int kIntervals = 8, kMostFrames = 2000;
  constexpr double kTimeMs = 8000;
  std::vector<Usage> at;
  std::vector<int> frame_at;
  at.reserve(kIntervals + 1), frame_at.reserve(kIntervals + 1);  // nothing of ours on the heap in between
  at.push_back(usage());
  frame_at.push_back(0);
  int frames = 0;
  const double start = now_ms();
  auto go_on = [&] { return !(stop && stop()) && now_ms() - start < 2 * kTimeMs; };
  while (frames < kMostFrames / kIntervals && now_ms() - start < kTimeMs / kIntervals && go_on()) frame(), ++frames;
  const int per_interval = frames;
  for (int i = 1; i <= kIntervals && frames > frame_at.back(); ++i) {
    at.push_back(usage());
    frame_at.push_back(frames);
    while (i < kIntervals && frames < per_interval * (i + 1) && go_on()) frame(), ++frames;
  }
  const int intervals = int(at.size()) - 1;

  FrameGrowth out{Pass, "", {{"frames", double(frames)}, {"points", double(at.size())}}};
  const std::string later = " of the " + std::to_string(intervals) + " measurements after the first";
  std::string failed;
  std::vector<std::string> warned, still, back, not_counted;
  for (const Measure& m : kMeasures) {
    const double grew = at.back().*m.field - at.front().*m.field;
    const double per_frame = frames ? grew / frames : 0;
    // The measurements at which it rose above every one before, and
    // whether it ever gave back.
    int rises = 0, last_rise = 0, top = 0;
    bool fell = false;
    for (int i = 1; i <= intervals; ++i) {
      if (at[i].*m.field > at[top].*m.field) top = i, ++rises, last_rise = i;
      fell |= at[i].*m.field < at[i - 1].*m.field;
    }
    out.figures.push_back({std::string(m.figure) + "_per_frame", per_frame});
    out.figures.push_back({std::string(m.figure) + "_per_hour", per_frame * kFramesAnHour});
    out.figures.push_back({m.rises, double(rises)});
    const char* unit = m.bytes ? " bytes" : "";
    const std::string what = m.what;
    const std::string by = number("by %.0f", grew) + unit + " over " + std::to_string(frames) + " frames";
    const std::string rate = number("%.3g", per_frame) + unit + " a frame, about " +
                             number("%.0f", per_frame * kFramesAnHour) + unit + " an hour at the host's " +
                             number("%.0f", 1000 / kFramePeriodMs) + " frames a second";
    const bool steady = intervals >= 2 && rises == intervals;
    // Much taken and none of it given back: a heap's committed memory goes
    // up and down by 64 KiB as it grows and shrinks.
    const bool big = !fell && (m.bytes ? grew >= 16384 && grew >= 8.0 * frames : grew >= std::max(8, frames / 4));
    if (!failed.empty()) continue;
    if (steady)
      failed = what + " grew at each of " + std::to_string(intervals) + " measurements, " + by + " (" + rate + ")";
    else if (big)
      failed = what + " grew " + by + " (" + number("%.3g", per_frame) + unit + " a frame), rising at " +
               std::to_string(rises) + later;
    else if (grew > 0 && rises > 1)
      warned.push_back(what + " grew " + by + ", rising at " + std::to_string(rises) + later +
                       " but not at each: it may be a slow leak, or a cache filling (" + rate + ", if it goes on)");
    else if (grew > 0 && fell)
      not_counted.push_back(what + " went up and down, by up to " + number("%.0f", at[top].*m.field - at[0].*m.field) +
                      unit + ", and ended " + number("%.0f", grew) + unit +
                      " above the start: given back at least once, so not counted as a leak");
    else if (grew > 0)
      not_counted.push_back(what + " grew " + by + ", all at once between frames " + std::to_string(frame_at[last_rise - 1]) +
                      " and " + std::to_string(frame_at[last_rise]) +
                      ": a single step, as a one-time allocation makes, not counted as a leak");
    else
      (rises ? back : still).push_back(m.name);
  }
  if (!failed.empty()) {
    out.result = Fail;
    out.found = failed;
    return out;
  }
  out.result = warned.empty() ? Pass : Warn;
  std::vector<std::string> parts = warned;
  if (still.size() == std::size(kMeasures))
    parts.push_back("heap, committed memory, GDI and USER objects and handles did not grow");
  else if (!still.empty())
    parts.push_back(join(still, ", ", " and ") + " did not grow");
  if (!back.empty())
    parts.push_back(join(back, ", ", " and ") + " rose and came back down, to no more than at the start");
  parts.insert(parts.end(), not_counted.begin(), not_counted.end());
  out.found = std::to_string(frames) + " frames, measured at " + std::to_string(at.size()) + " points: " +
              join(parts, "; ", "; ");
  return out;
}

FrameCost measure_cost(const std::function<void()>& frame, int most, double ms, const std::function<bool()>& stop) {
  std::vector<double> times;
  const double start = now_ms();
  while (int(times.size()) < most && now_ms() - start < ms && !(stop && stop())) {
    const double t0 = now_ms();
    frame();
    times.push_back(now_ms() - t0);
  }
  if (times.empty()) return {0, 0};
  std::sort(times.begin(), times.end());
  return {int(times.size()), times[times.size() / 2]};
}

namespace {

class Check {
 public:
  Check(std::string path, std::string gauge, const CheckSettings& settings, std::vector<CheckRow>& rows)
      : path_(std::move(path)), only_(std::move(gauge)), options_(settings), rows_(rows) {}
  ~Check() {
    close();
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());  // those still loaded stay
  }

  // False when the file is not a gauge module (why in `error`, with the
  // exit status).
  bool run(int& status, std::string& error);
  // Every row, said in order.
  void rows();

 private:
  // The rows, in the order they are said, each a function that finds its
  // result on a fresh load of the module.
  struct RowSpec {
    const char* name;
    Found (Check::*run)(size_t gauge);
    bool needs_module;  // drives the gauge: not run when the module does not load
    bool per_gauge;     // said for each gauge of the module
    bool early;         // run before the others that drive the gauge
  };
  static const RowSpec kRows[];

  std::string path_;
  std::string only_;            // MODULE!GAUGE: the one gauge checked
  std::vector<size_t> checked_; // the gauges checked, by their place in Linkage's list
  CheckSettings options_;
  PeFile pe_;                   // the file as read before it ran
  std::vector<Row>& rows_;
  std::unique_ptr<Host> host_;
  Module* module_ = nullptr;    // loaded by host_, if it loads
  std::vector<Gauge*> gauges_;  // its gauges, installed
  size_t seen_ = 0;             // problems already reported in a row
  bool moved_ = false;          // loads away from its preferred base
  bool copies_needed_ = false;  // a load faulted: load copies from now on
  // When the module does not load: why ("Windows refused to load it: ..."),
  // in short ("Windows refused to load it"), and the row of the file the
  // reason is about.
  std::string not_loaded_, not_loaded_why_, not_loaded_row_;
  std::vector<std::string> copies_;

  // What this worker and those before it found, kept in the supervisor's
  // notes (none outside a worker): every row found, said or not, the rows
  // said, the row under way and what it was trying.
  struct Kept {
    size_t row, gauge;
    Found found;
  };
  std::vector<Kept> kept_;
  size_t said_ = 0;             // rows the workers before this one said
  std::string hung_;            // the call that did not return in the worker before
  std::string hung_trying_;     // what it was trying then
  long hung_row_ = -2, hung_gauge_ = 0;  // the row it hung in; -1: loading
  size_t frames_ = 0;           // updates in the row so far
  bool inputs_noted_ = false;   // the row says what it tries; else its updates are counted
  static constexpr size_t kTrying = 4096;  // the notes' first part: what is being tried

  char* notes() const {
    WatchState* w = worker_watch();
    return w ? w->notes : nullptr;
  }
  // Before each call that may not return: the bench dump arguments that
  // lead to it (" LubePressure=inf fpu=0x037F"), or "@N" for the Nth update
  // of the row with the host's own values.
  void trying(const std::string& what) const {
    if (char* n = notes()) {
      const size_t length = std::min(what.size(), kTrying - 1);
      std::memcpy(n, what.data(), length);
      n[length] = 0;
    }
  }
  // The rows found and the row under way (row -1: the first load), as
  // fields apart by 0x1F, records by 0x1E, a list's items by 0x1D.
  void keep(long row, size_t gauge) const {
    char* n = notes();
    if (!n) return;
    std::string text = "said\x1f" + std::to_string(rows_.size()) + "\x1emoved\x1f" + (moved_ ? "1" : "0") +
                       "\x1eunder\x1f" + std::to_string(row) + "\x1f" + std::to_string(gauge) + "\x1e";
    for (const Kept& k : kept_) {
      std::string replay, figures;
      for (const std::string& w : k.found.replay) replay += w + "\x1d";
      for (const auto& [name, value] : k.found.figures) {
        char v[32];
        std::snprintf(v, sizeof v, "%.17g", value);
        figures += name + "\x1d" + v + "\x1d";
      }
      text += "row\x1f" + std::to_string(k.row) + "\x1f" + std::to_string(k.gauge) + "\x1f" +
              std::to_string(int(k.found.result)) + "\x1f" + k.found.found + "\x1f" + k.found.fault + "\x1f" +
              replay + "\x1f" + figures + "\x1e";
    }
    if (text.size() >= sizeof(WatchState::notes) - kTrying) text.clear();  // too much: a new worker starts over
    std::memcpy(n + kTrying, text.c_str(), text.size() + 1);
    trying("");
  }
  // What the worker before this one kept, when it was ended for a call
  // that did not return (BENCH_HUNG says which).
  void read_notes() {
    const char* n = notes();
    const char* hung = std::getenv("BENCH_HUNG");
    if (!n || !hung || !*hung || !n[kTrying]) return;
    hung_ = hung;
    hung_trying_ = n;
    auto split = [](const std::string& text, char by) {
      std::vector<std::string> parts;
      size_t from = 0;
      for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
      if (from < text.size()) parts.push_back(text.substr(from));
      return parts;
    };
    for (const std::string& record : split(n + kTrying, '\x1e')) {
      std::vector<std::string> f = split(record, '\x1f');
      f.resize(8);
      if (f[0] == "said") said_ = std::stoul(f[1]);
      if (f[0] == "moved") moved_ = f[1] == "1";
      if (f[0] == "under") hung_row_ = std::stol(f[1]), hung_gauge_ = std::stol(f[2]);
      if (f[0] != "row") continue;
      Found found{Result(std::stoi(f[3])), f[4], {}, split(f[6], '\x1d'), f[5]};
      const std::vector<std::string> figures = split(f[7], '\x1d');
      for (size_t i = 0; i + 1 < figures.size(); i += 2) found.figures.push_back({figures[i], std::stod(figures[i + 1])});
      kept_.push_back({std::stoul(f[1]), std::stoul(f[2]), found});
    }
  }
  // The row's result: kept by a worker before, the hang that ended it, or
  // found now (and kept).
  Found result(size_t row, size_t index) {
    for (const Kept& k : kept_)
      if (k.row == row && k.gauge == index) return k.found;
    Found f = long(row) == hung_row_ && long(index) == hung_gauge_ ? hang(index) : run_row(row, index);
    kept_.push_back({row, index, f});
    keep(-2, 0);
    return f;
  }
  Found run_row(size_t row, size_t index) {
    keep(long(row), index);
    frames_ = 0;
    inputs_noted_ = false;
    return (this->*kRows[row].run)(index);
  }
  // A row's FAIL for the call that did not return, with what it was trying.
  Found hang(size_t index) {
    Found f{Fail, hung_, {}, {}, hung_};
    const Gauge* g = module_ && index < module_->gauges.size() ? &module_->gauge(index) : nullptr;
    if (!g) return f;
    if (hung_trying_.empty()) return f;  // in a row that tries what no dump can
    if (hung_trying_.rfind('@', 0) == 0) {
      const std::string n = hung_trying_.substr(1);
      if (n != "1") {
        f.found += " at update " + n + " of the row, with the host's own values (the updates before returned)";
        return f;
      }
      f = replayed(hung_ + " at its first update, with the host's own values", *g, "", {});
    } else {
      f = replayed(hung_, *g, hung_trying_, {});
    }
    f.fault = hung_;
    return f;
  }

  void add(const char* name, Found f, const std::string& gauge = "") {
    // A fault an earlier row met is said as such; the first to meet it
    // says its likely cause.
    std::string same_as;
    for (const Row& r : rows_)
      if (!f.fault.empty() && fault_key(r.fault) == fault_key(f.fault) && r.gauge == gauge && same_as.empty())
        same_as = r.same_as.empty() ? r.name : r.same_as;
    if (!same_as.empty()) {
      f.found = "the same fault as the " + same_as + " row: " + f.found;
    } else if (const char* cause = f.fault.empty() ? nullptr : likely_cause(f.fault)) {
      const size_t at = f.found.find(f.fault);
      if (at != std::string::npos) f.found.insert(at + f.fault.size(), std::string(" (likely cause: ") + cause + ")");
    }
    rows_.push_back({name, f.result, f.found, gauge, f.figures, f.replay, f.fault, same_as});
    if (rows_.size() > said_) {  // else a worker before this one said it
      std::printf("%s %-10s %s%s\n", CheckRow::kNames[f.result], name, gauge.empty() ? "" : (gauge + ": ").c_str(),
                  f.found.c_str());
      std::fflush(stdout);
      keep(-2, 0);
    }
    if (options_.on_row) options_.on_row(rows_);
  }
  // A FAIL with the bench dump command line that replays it: `args` as
  // " A B", in its words (after `lead`, as a shell takes them) and as
  // arguments.
  Found replayed(const std::string& problem, const Gauge& g, const std::string& args, CheckFigures figures,
                 const char* lead = "replay") const {
    Found f{Fail, "", std::move(figures), {"dump", module_arg(g)}, problem};
    std::istringstream words(args);
    for (std::string w; words >> w;) f.replay.push_back(w);
    f.found = problem + "; " + lead + ": " + bench_command_line(f.replay);
    return f;
  }

  // The host and the module go (FreeLibrary, unless it faulted).
  void close() {
    if (module_ && module_->faulted) copies_needed_ = true;
    module_ = nullptr;
    gauges_.clear();
    host_.reset();
  }

  // A freshly loaded module with its gauges installed (all, or only the one
  // given), in a host of its own. A module that faulted stays loaded, as it
  // is not safe to unload, so from then on each load is of a copy of the
  // file: a new instance, with its own state.
  LoadResult open(bool moved, int alone = -1) {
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
    if (checked_.empty()) {  // the first load: which gauges are checked
      for (size_t i = 0; i < module_->gauges.size(); ++i)
        if (only_.empty() || module_->find_gauge(only_) == &module_->gauge(i)) checked_.push_back(i);
      if (checked_.empty()) return loaded;
    }
    for (size_t i : checked_) {
      if (alone >= 0 && i != size_t(alone)) continue;
      gauges_.push_back(&module_->gauge(i));
      gauges_.back()->routine(Routine::Install, 0x00C0FFEE);
    }
    host_->calls.clear();
    return loaded;
  }
  // What a row that drives the module says when it does not load.
  std::string not_run() const {
    return "not run: " + (not_loaded_.empty() ? "the module does not load"
                                              : not_loaded_why_ + " (the " + not_loaded_row_ + " row says why)");
  }
  // A fresh load for each row, so that no row inherits what the one before
  // left in the module (unless it faulted: then Windows keeps it loaded).
  // What loading and installing found belongs to the records row.
  Gauge& gauge(size_t index) {
    open(moved_);
    seen_ = host_->problems.size();
    return module_->gauge(index);
  }
  // The first problem since the row began, or an empty string.
  std::string new_problem() const {
    return host_->problems.size() > seen_ ? host_->problems[seen_] : "";
  }
  // Before an update with the host's own values, in a row that notes no
  // inputs of its own.
  void counted_update() {
    ++frames_;
    if (!inputs_noted_) trying("@" + std::to_string(frames_));
  }
  // One update of the gauge: gauge_update, the callbacks in it.
  void frame(Gauge& g) {
    counted_update();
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
    counted_update();
    g.routine(Routine::Update);
    for (MouseArea* m : clickable(g)) {
      g.click_area(m, m->x, m->y);
      g.click_area(m, m->x, m->y);  // twice: as it was
    }
    const std::vector<uint32_t> tokens = g.variables_read();
    host_->calls.clear();
    return tokens;
  }
  // The gauge as a command line names it: MODULE, or MODULE!GAUGE in a
  // module of several.
  std::string module_arg(const Gauge& g) const { return g.module.gauges.size() > 1 ? path_ + "!" + g.name() : path_; }
  static std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08X", v);
    return s;
  }
  static uint32_t word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

  Found file(size_t) {
    const PeFile& pe = pe_;
    std::vector<std::string> wrong;
    if (not_loaded_row_ == "file") wrong.push_back(not_loaded_);
    for (const PeExport& e : pe.exports)
      if (e.name != "ImportTable" && e.name != "Linkage")
        wrong.push_back("exports " + (e.name.empty() ? "ordinal " + std::to_string(e.ordinal) : e.name) +
                        " besides ImportTable and Linkage");
    for (const PeSection& s : pe.sections)
      if (s.writable() && s.executable())
        wrong.push_back("section " + s.name + " is both writable and executable");
    std::string bitmaps;
    for (Gauge* g : gauges_)
      for (ElementHeader* e : g->elements()) {
        if (e->resource_id < 0) continue;
        if (!pe.find_resource(uintptr_t(RT_BITMAP), uint32_t(e->resource_id)))
          wrong.push_back((gauges_.size() > 1 ? g->name() + "'s " : "") + g->element_label(e) +
                          " names bitmap " + std::to_string(e->resource_id) + ", which the file does not carry");
        else if ((bitmaps + ' ').find(' ' + std::to_string(e->resource_id) + ' ') == std::string::npos)
          (bitmaps += ' ') += std::to_string(e->resource_id);
      }
    CheckFigures figures = {{"sections", double(pe.sections.size())}};
    if (module_) figures.push_back({"bitmaps", double(std::count(bitmaps.begin(), bitmaps.end(), ' '))});
    if (!wrong.empty()) return {Fail, wrong[0], figures};
    if (!module_) bitmaps = " not read (it does not load)";
    return {Pass, "a 32-bit DLL exporting ImportTable (1) and Linkage (2), " + std::to_string(pe.sections.size()) +
                      " sections, bitmaps" + (bitmaps.empty() ? " none" : bitmaps), figures};
  }

  Found imports(size_t) {
    const PeFile& pe = pe_;
    std::string list, runtime, newer;
    double functions = 0;
    for (const PeImport& imp : pe.imports) {
      functions += double(imp.functions.size());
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
    const CheckFigures figures = {{"dlls", double(pe.imports.size())}, {"functions", functions}};
    if (not_loaded_row_ == "imports") return {Fail, not_loaded_ + " (imports: " + list + ")", figures};
    if (!runtime.empty())
      return {Fail, "imports " + runtime + ", a C/C++ runtime that a plain Windows 95 does not have; link the "
                    "runtime in statically or do without it (imports: " + list + ")", figures};
    if (pe.directory_size[IMAGE_DIRECTORY_ENTRY_TLS])
      return {Fail, "has a TLS directory: static thread-local storage in a DLL loaded by LoadLibrary fails "
                    "before Windows Vista (imports: " + list + ")", figures};
    if (!newer.empty()) return {Warn, "imports " + newer + ", which Windows 95 lacks (imports: " + list + ")", figures};
    return {Pass, list, figures};
  }

  Found relocation(size_t) {
    const uint32_t base = pe_.image_base, size = pe_.reloc_size;
    const std::string no_table = "no relocation table: Windows cannot load it anywhere but at 0x" + hex(base) +
                                 ", which another gauge in the panel may hold";
    CheckFigures figures = {{"preferred_base", base}, {"relocation_bytes", size}};
    if (not_loaded_row_ == "relocation") return {Fail, not_loaded_, figures};
    if (!module_) return {Fail, size ? not_run() : no_table, figures};
    const LoadResult moved = open(true);
    if (!moved) {
      open(false);  // the rows after this one drive it where it loads, if it does
      return {Fail, size ? "cannot be loaded away from its preferred base: " + moved.error : no_table, figures};
    }
    moved_ = true;
    const uintptr_t at = reinterpret_cast<uintptr_t>(module_->handle);
    figures.push_back({"loaded_at", double(at)});
    if (at == base)
      return {Fail, "Windows did not move it off its preferred base 0x" + hex(base) +
                        ", so its relocation table went untried", figures};
    return {Pass, "moved from 0x" + hex(base) + " to 0x" + hex(uint32_t(at)) + " by its " + std::to_string(size) +
                      " bytes of relocations", figures};
  }

  Found records(size_t index) {
    Gauge& g = gauge(index);
    seen_ = 0;
    g.check_records();
    const size_t elements = g.elements().size(), areas = g.mouse_areas().size();
    const CheckFigures figures = {{"elements", double(elements)}, {"mouse_records", double(areas)}};
    const std::string problem = new_problem();
    if (!problem.empty()) return {Fail, problem, figures, {}, problem};
    return {Pass, std::to_string(elements) + " elements, " + std::to_string(areas) +
                      " mouse records, every pointer inside the module and every record writable", figures};
  }

  // The seven routines, in the order the host calls them, twice; each must
  // make the service calls the protocol gives it, with the gauge's own
  // records, pass on its argument and hand back what the last service
  // returned. Different results each time, so a routine that keeps one
  // shows.
  Found routines(size_t index) {
    Gauge& g = gauge(index);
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
    if (!problem.empty()) return {Fail, problem, {}, {}, problem};
    if (!wrong.empty()) return {Fail, wrong};
    return {Pass, "query, install, initialize, update, generate, draw, uninstall, twice: each called its "
                  "services in order and handed back their results; the service table unchanged"};
  }

  Found fpu(size_t index) {
    const std::vector<uint32_t> tokens = variables_read(gauge(index));
    Gauge& g = gauge(index);
    const FpuComparison c = compare_fpu_states(g, tokens, std::size(kHostFpuStates),
                                               [&](const std::string& args) { trying(args); });
    const CheckFigures figures = {{"states", double(std::size(kHostFpuStates))}, {"frames", double(c.frames)}};
    const std::string problem = new_problem();
    if (!problem.empty()) return {Fail, problem, figures, {}, problem};
    if (!c.differences.empty())
      return {Warn, c.differences[0] + (c.differences.size() > 1
                                            ? " (and under " + std::to_string(c.differences.size() - 1) + " more states)"
                                            : ""), figures};
    return {Pass, "the same results and texts under " + std::to_string(std::size(kHostFpuStates)) +
                      " host FPU states over " + std::to_string(c.frames) + " frames; every control word given back" +
                      (c.loads_round ? " (this processor rounds x87 loads to the precision control, which an x87 "
                                       "does not: results under 24- and 53-bit precision were checked for faults only)"
                                     : ""), figures};
  }

  Found inputs(size_t index) {
    FuzzOptions o;
    o.tokens = variables_read(gauge(index));
    const std::vector<uint32_t> used = variables_used(index, o.tokens);
    Gauge& g = gauge(index);
    const OwnValues own = own_values(g, o.tokens);
    o.own = own.tries;
    o.seconds = options_.seconds;
    o.trying = [&](const std::string& args) { trying(args); };
    const FuzzResult r = fuzz(g, o);
    const CheckFigures figures = {{"evaluations", double(r.cases)}, {"own_values", double(own.found)}};
    if (r.failures) {
      // A fault the host's own values show too is no fault of the values
      // the fuzz happened to draw: the replay says so, and quotes none.
      const bool any = shows_without_input(index, r.first);
      const Gauge& now = module_->gauge(index);  // of the load that tried it, as `g` is gone
      return any ? replayed(r.first, now, "", figures, "any input shows it")
                 : replayed(r.first, now, r.replay, figures);
    }
    std::vector<std::string> read, unread;
    for (uint32_t t : o.tokens)
      (std::find(used.begin(), used.end(), t) == used.end() ? unread : read).push_back(variable_label(t));
    const std::string names = join(read, ", ", " and "), unused = join(unread, ", ", ", ");
    return {Pass, std::to_string(r.cases) + " evaluations with random " +
                      (names.empty() ? std::string("(no variables read)") : names) +
                      (r.own_given ? " and " + std::to_string(own.found) + " of its own values and their neighbours" +
                                         (r.own_tried < r.own_given
                                              ? " (" + std::to_string(r.own_tried) + " of their " +
                                                    std::to_string(r.own_given) + " tries in the time)"
                                              : "")
                                   : "") +
                      (clickable(g).empty() ? "" : ", with clicks between") +
                      ", under random host FPU states: no fault, every text in its buffer" +
                      (unused.empty() ? "" : " (its records also name " + unused + ", whose value changed nothing)"),
            figures};
  }
  // Of the variables a gauge's records name or it asks for, those whose
  // value changes what a callback gives: each alone through its range,
  // the others held, on a fresh load (a gauge that moves on its own is
  // taken to read them all).
  std::vector<uint32_t> variables_used(size_t index, const std::vector<uint32_t>& tokens) {
    Gauge& g = gauge(index);
    auto results = [&] {
      g.evaluate();
      g.evaluate();  // the second: after what the first left
      host_->calls.clear();
      std::string out;
      for (const Reading& r : g.readings) {
        out.append(reinterpret_cast<const char*>(r.call.st0), 10);
        out += r.text + '\n';
      }
      return out;
    };
    auto middle = [](uint32_t t) {
      const HostVariableInfo* v = variable_info(t);
      return v ? (v->low + v->high) / 2 : 0.0;
    };
    std::vector<uint32_t> used;
    std::map<uint32_t, std::string> values;  // as bench dump takes them
    inputs_noted_ = true;
    for (uint32_t t : tokens) {
      auto set = [&](uint32_t token, double value) {
        host_->set_variable(token, value);
        values[token] = " " + variable_label(token) + "=" + exact_number(value);
        std::string args;
        for (uint32_t u : tokens) args += values[u];
        trying(args);
      };
      for (uint32_t other : tokens) set(other, middle(other));
      const std::string held = results();
      const HostVariableInfo* v = variable_info(t);
      const double low = v ? v->low : -1e6, high = v ? v->high : 1e6;
      bool changed = false;
      for (double at : {low, high, low + (high - low) * 0.318, low + (high - low) * 0.707, middle(t)})
        if (!changed) {
          set(t, at);
          changed = results() != held;
        }
      if (changed || g.module.faulted) used.push_back(t);
    }
    return used;
  }
  // Whether a fresh load meets `fault` in one evaluation with the host's
  // own values and FPU state.
  bool shows_without_input(size_t index, const std::string& fault) {
    Gauge& g = gauge(index);
    g.evaluate();
    host_->calls.clear();
    return new_problem() == fault;
  }

  // Every area at its corners and centre, each with the event it selects.
  Found clicks(size_t index) {
    Gauge& g = gauge(index);
    inputs_noted_ = true;
    int areas = 0, done = 0;
    std::string replay;  // every click so far, as bench dump takes them
    for (MouseArea* m : clickable(g)) {
      ++areas;
      const int x0 = m->x, y0 = m->y, x1 = m->x + std::max(m->width, 1) - 1, y1 = m->y + std::max(m->height, 1) - 1;
      const int points[5][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}};
      for (int round = 0; round < 3 && !g.module.faulted; ++round)
        for (const auto& p : points) {
          replay += " click=" + std::to_string(p[0]) + "," + std::to_string(p[1]);
          trying(replay);
          g.click_area(m, p[0], p[1]);
          frame(g);
          ++done;
          const std::string problem = new_problem();
          if (!problem.empty()) return replayed(problem, g, replay, {{"clicks", done}, {"areas", areas}});
        }
    }
    return {Pass, areas ? std::to_string(done) + " clicks on " + std::to_string(areas) +
                              " area(s), at the corners and centre, an update after each"
                        : "no mouse area with a handler", {{"clicks", done}, {"areas", areas}}};
  }

  Found reload(size_t index) {
    Gauge& g = gauge(index);
    frame(g);
    const size_t callbacks = g.readings.size();
    g.routine(Routine::Uninstall);  // the panel closed
    g.routine(Routine::Install, 0x00C0FFEE);  // and opened again
    frame(g);
    std::string fault = new_problem(), problem = fault;
    if (problem.empty() && g.readings.size() != callbacks)
      problem = "after uninstall and install the update called " + std::to_string(g.readings.size()) +
                " callbacks, not " + std::to_string(callbacks);
    if (!problem.empty()) return {Fail, problem + " (uninstalled and installed again)", {}, {}, fault};
    close();  // FreeLibrary
    const LoadResult again_loaded = open(false);
    if (!again_loaded) return {Fail, "loaded a second time: " + again_loaded.error};
    Gauge& again = gauge(index);
    frame(again);
    fault = problem = new_problem();
    if (problem.empty() && again.readings.size() != callbacks)
      problem = "loaded again, the update called " + std::to_string(again.readings.size()) + " callbacks, not " +
                std::to_string(callbacks);
    if (!problem.empty()) return {Fail, problem + " (unloaded and loaded again)", {}, {}, fault};
    return {Pass, "uninstalled and installed again, unloaded and loaded again: it still evaluates"};
  }

  // Frames a gauge may take something in: heap, memory, GDI and USER
  // objects, handles. A module must not allocate per frame. Measured before
  // anything has run the gauge for long: what a leaking gauge takes stays
  // taken after it is unloaded, and the fuzzing could have taken all there is.
  Found memory(size_t index) {
    Gauge& g = gauge(index);
    for (int i = 0; i < 50 && !g.module.faulted; ++i) frame(g);  // warm-up: the bench's own first allocations
    const FrameGrowth growth = measure_growth([&] { frame(g); }, [&] { return g.module.faulted; });
    const std::string problem = new_problem();
    if (!problem.empty()) return {Fail, problem, growth.figures, {}, problem};
    return {growth.result, growth.found, growth.figures};
  }

  Found together(size_t);

  // What a gauge's callbacks gave in the latest update, a line each.
  static std::string results_of(Gauge& g) {
    std::string out;
    for (const Reading& r : g.readings) {
      char value[64];
      std::snprintf(value, sizeof value, " returned %.17g", r.call.st0_double());
      out += g.element_label(r.element) + (r.axis == 1 ? " y" : "") + (r.call.faulted ? " faulted" : value) +
             (r.element->element_type == String ? " wrote \"" + r.text + "\"" : "") + "\n";
    }
    return out;
  }
  // A gauge's records, a line each: the header and every element, as
  // words, those that point into the module or at the host's records for
  // the gauge as offsets, so that two loads of the module compare.
  static std::string records_of(Gauge& g) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(g.module.handle);
    const uintptr_t images = reinterpret_cast<uintptr_t>(g.host_images);
    auto words = [&](const void* p, size_t size) {
      std::string out;
      for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t w;
        std::memcpy(&w, static_cast<const char*>(p) + i, 4);
        char s[24];
        if (g.module.in_module(reinterpret_cast<void*>(uintptr_t(w)), 1))
          std::snprintf(s, sizeof s, " module+%X", unsigned(w - base));
        else if (w - images < sizeof g.host_images)
          std::snprintf(s, sizeof s, " image+%X", unsigned(w - images));
        else if (int t = text_index(g, w); t >= 0)
          std::snprintf(s, sizeof s, " text%d", t);
        else
          std::snprintf(s, sizeof s, " %08X", w);
        out += s;
      }
      return out;
    };
    std::string out = "its GaugeHeader:" + words(g.header, sizeof *g.header) + "\n";
    for (ElementHeader* e : g.elements())
      out += "the record of its " + g.element_label(e) + ":" + words(e, Gauge::element_size(e->element_type)) + "\n";
    return out;
  }
  static int text_index(const Gauge& g, uint32_t w) {
    for (int i = 0; i < Gauge::kTexts; ++i)
      if (g.text_buffers[i] && w == uint32_t(reinterpret_cast<uintptr_t>(g.text_buffers[i]))) return i;
    return -1;
  }
  // The first line that differs: a record's first word that differs and
  // where it lies, or a result, as "<what> <was> <when>, <now> <when>".
  static std::string first_difference(const std::string& was, const std::string& now, const std::string& was_when,
                                      const std::string& now_when) {
    std::istringstream a_lines(was), b_lines(now);
    std::string a, b;
    while (std::getline(a_lines, a) && std::getline(b_lines, b) && a == b) {}
    const size_t colon = a.find(':');
    if (colon != std::string::npos && b.compare(0, colon + 1, a, 0, colon + 1) == 0) {
      std::istringstream a_words(a.substr(colon + 1)), b_words(b.substr(colon + 1));
      std::string wa, wb;
      for (int at = 0; a_words >> wa && b_words >> wb; at += 4)
        if (wa != wb) return a.substr(0, colon) + ", bytes " + std::to_string(at) + " to " +
                             std::to_string(at + 3) + ": " + wa + " " + was_when + ", " + wb + " " + now_when;
    }
    const size_t same = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    const size_t word = a.rfind(' ', same) == std::string::npos ? 0 : a.rfind(' ', same) + 1;
    return a + " " + was_when + ", " + b.substr(word) + " " + now_when;
  }

  Found cost(size_t index) {
    Gauge& g = gauge(index);
    for (int i = 0; i < 20 && !g.module.faulted; ++i) frame(g);  // warm-up: fonts, caches
    const FrameCost c = measure_cost([&] { frame(g); }, 200, 5000, [&] { return g.module.faulted; });
    const std::string problem = new_problem();
    if (!problem.empty() || !c.frames)
      return {Fail, problem.empty() ? "no frame finished" : problem, {{"frames", double(c.frames)}}, {}, problem};
    const double median = c.median_ms;
    const CheckFigures figures = {{"median_ms", median}, {"frames", double(c.frames)}};
    char line[200];
    std::snprintf(line, sizeof line, "median frame %.3f ms over %d frames (update and callbacks), %.1f%% of "
                  "the host's %.0f ms frame period", median, c.frames, 100 * median / kFramePeriodMs,
                  kFramePeriodMs);
    return {median > kFramePeriodMs ? Fail : median > kFramePeriodMs / 10 ? Warn : Pass, line, figures};
  }
};

// What the host does with a module's gauges together: module_init once,
// then every gauge installed; each must give with the others what it gives
// alone, and go on unchanged while another is uninstalled and installed
// again. Compared run for run, so a gauge whose results move from frame to
// frame is no false alarm.
Found Check::together(size_t) {
  inputs_noted_ = true;  // several gauges at once: no one dump replays a hang here
  std::vector<uint32_t> tokens;  // every variable any of them reads
  for (size_t i : checked_)
    for (uint32_t t : variables_read(gauge(i)))
      if (std::find(tokens.begin(), tokens.end(), t) == tokens.end()) tokens.push_back(t);
  auto fresh = [&](int alone) {
    open(moved_, alone);
    seen_ = host_->problems.size();
    for (uint32_t t : tokens) host_->set_variable(t, 1000.25 + 37.0 * t);
  };
  auto run = [&](size_t frames, const Gauge* skipped) {  // the gauges installed, but one
    for (size_t n = 0; n < frames; ++n)
      for (Gauge* g : gauges_)
        if (g != skipped && !module_->faulted) frame(*g);
  };
  constexpr size_t kFrames = 3;
  const Gauge* const kNone = nullptr;
  const size_t count = checked_.size();
  std::vector<std::string> alone(count);
  for (size_t k = 0; k < count; ++k) {
    fresh(int(checked_[k]));
    run(kFrames, kNone);
    if (!new_problem().empty())
      return {Fail, module_->gauge(checked_[k]).name() + " alone: " + new_problem(), {}, {}, new_problem()};
    alone[k] = results_of(module_->gauge(checked_[k]));
  }
  fresh(-1);
  run(kFrames, kNone);
  if (!new_problem().empty()) return {Fail, "all gauges run together: " + new_problem(), {}, {}, new_problem()};
  for (size_t k = 0; k < count; ++k) {
    Gauge& g = module_->gauge(checked_[k]);
    const std::string with_others = results_of(g);
    if (with_others != alone[k])
      return {Fail, g.name() + " gives other results run with the other gauges than alone (" +
                        first_difference(alone[k], with_others, "alone", "with them") +
                        "): they share something they should not"};
  }
  for (size_t k = 0; k < count; ++k) {
    // The others run on while gauge k stays installed, then again while it
    // is uninstalled: the same frames, so the same results and records.
    std::vector<std::string> kept;
    fresh(-1);
    run(kFrames, kNone);
    run(kFrames, &module_->gauge(checked_[k]));
    for (size_t i : checked_) kept.push_back(results_of(module_->gauge(i)) + records_of(module_->gauge(i)));
    fresh(-1);
    run(kFrames, kNone);
    Gauge& gone = module_->gauge(checked_[k]);
    gone.routine(Routine::Uninstall);
    run(kFrames, &gone);
    if (!new_problem().empty())
      return {Fail, "with " + gone.name() + " uninstalled: " + new_problem(), {}, {}, new_problem()};
    for (size_t i = 0; i < count; ++i) {
      Gauge& other = module_->gauge(checked_[i]);
      if (i == k) continue;
      const std::string now = results_of(other) + records_of(other);
      if (now != kept[i])
        return {Fail, "uninstalling " + gone.name() + " changed " + other.name() + " (" +
                          first_difference(kept[i], now, "with " + gone.name() + " installed", "without") + ")"};
    }
    gone.routine(Routine::Install, 0x00C0FFEE);
    run(1, kNone);
    if (!new_problem().empty())
      return {Fail, gone.name() + " installed again among the others: " + new_problem(), {}, {}, new_problem()};
  }
  return {Pass, "module_init once for all " + std::to_string(count) + " gauges, all installed and run together " +
                    "as each alone; each uninstalled and installed again while the others went on unchanged"};
}

const Check::RowSpec Check::kRows[] = {
    // name, the function that finds it, whether it drives the gauges, for
    // each gauge, early
    {"file", &Check::file, false, false, false},
    {"imports", &Check::imports, false, false, false},
    {"relocation", &Check::relocation, false, false, false},
    {"records", &Check::records, true, true, false},
    {"routines", &Check::routines, true, true, false},
    {"fpu", &Check::fpu, true, true, false},
    {"inputs", &Check::inputs, true, true, false},
    {"clicks", &Check::clicks, true, true, false},
    {"reload", &Check::reload, true, true, false},
    {"memory", &Check::memory, true, true, true},
    {"cost", &Check::cost, true, true, false},
    {"together", &Check::together, true, false, false},  // a module of several gauges only
};

bool Check::run(int& status, std::string& error) {
  pe_ = read_pe(path_);
  read_notes();
  if (hung_row_ == -1) {
    // The worker before hung as the module loaded: the rows that read the
    // file alone run, the others say so.
    not_loaded_why_ = "loading it did not return";
    not_loaded_ = "as it was loaded and installed, " + hung_;
    not_loaded_row_ = "records";
    return rows(), true;
  }
  keep(-1, 0);
  const LoadResult loaded = open(false);
  keep(-2, 0);
  if (loaded.status == LoadResult::Unusable) {
    error = loaded.error;
    status = 2;
    return false;
  }
  // A module that does not load: the rows that read the file alone say
  // why; the others are not run.
  if (loaded.status == LoadResult::Refused) {
    not_loaded_why_ = "Windows refused to load it";
    not_loaded_ = not_loaded_why_ + ": " + loaded.reason;
    not_loaded_row_ = loaded.cause == LoadResult::AnImport ? "imports"
                      : loaded.cause == LoadResult::ItsBase ? "relocation"
                                                            : "file";
  } else if (!loaded) {
    const std::string prefix = path_ + ": ";
    not_loaded_why_ = "it did not load";
    not_loaded_ = not_loaded_why_ + ": " +
                  (loaded.error.rfind(prefix, 0) == 0 ? loaded.error.substr(prefix.size()) : loaded.error);
    not_loaded_row_ = "file";
  }
  if (module_ && checked_.empty()) {
    error = module_->gauge_choice_error(only_, false, path_);
    status = 2;
    return false;
  }
  rows();
  return true;
}

void Check::rows() {
  // The rows in order, a row about one gauge once for each gauge checked.
  // Those that drive the gauges run only when the module loads; an early
  // row runs before all of those, though it is said in its place.
  const size_t count = std::size(kRows);
  const std::vector<size_t> gauges = checked_;
  const bool several = gauges.size() > 1;
  bool early_done = false;
  for (size_t i = 0; i < count; ++i) {
    const RowSpec& row = kRows[i];
    if (!row.per_gauge && row.needs_module && !several) continue;  // what several gauges share
    if (row.needs_module && !module_) {
      if (not_loaded_row_ == row.name)
        add(row.name, {Fail, not_loaded_, {}, {}, hung_});  // it hung as it loaded
      else
        add(row.name, {Fail, not_run()});
      continue;
    }
    if (row.needs_module && !early_done) {
      early_done = true;
      for (size_t j = i; j < count; ++j)
        for (size_t k = 0; kRows[j].early && k < gauges.size(); ++k) result(j, gauges[k]);
    }
    for (size_t k = 0; k < (row.per_gauge ? gauges.size() : 1); ++k) {
      // A row about the file alone runs even when no gauge is known.
      const Found f = result(i, k < gauges.size() ? gauges[k] : 0);
      add(row.name, f, row.per_gauge && several ? module_->gauge(gauges[k]).name() : "");
    }
  }
}

}  // namespace

int print_verdict(const std::vector<CheckRow>& rows) {
  int failed = 0, warned = 0, again = 0;
  for (const CheckRow& r : rows)
    failed += r.result == CheckRow::Fail, warned += r.result == CheckRow::Warn, again += !r.same_as.empty();
  if (!failed)
    std::printf("verdict: ready\n");
  else if (!again)
    std::printf("verdict: not ready (%d failed, %d warnings)\n", failed, warned);
  else
    std::printf("verdict: not ready (%d failed, %d warnings; %d of the failures met a fault an earlier row "
                "found)\n", failed, warned, again);
  return failed ? 1 : 0;
}

bool check_module(const std::string& path, const std::string& gauge, const CheckSettings& settings,
                  std::vector<CheckRow>& rows, int& status, std::string& error) {
  Check check(path, gauge, settings, rows);
  return check.run(status, error);
}
