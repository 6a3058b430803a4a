// Loading a module as the host does: the file is checked before any of its
// code runs, then Windows loads it (its entry routine runs, guarded), the
// exports are found, the service table goes into ImportTable, the module's
// ways of ending the process are pointed at a trap, and each gauge header
// Linkage lists becomes a Gauge.
#include "bench/core/module.h"

#include <cstdio>
#include <cstring>

#include "bench/core/command_line.h"
#include "bench/core/gauge.h"

namespace {


// Reads the module's records from the file, before anything of it runs.
struct FileView {
  // A reference to the parsed file: the view reads its bytes and lives no longer than that PeFile.
  const PeFile& pe;
  // Takes the preferred base off a pointer stored in the file. An address below the base gives
  // nullptr instead of a wrapped offset.
  const uint8_t* at_va(uint32_t va, uint32_t size) const {
    return va < pe.image_base ? nullptr : pe.at(va - pe.image_base, size);
  }
  // Unaligned-safe read. On failure `out` is left as it was.
  bool u32_at(uint32_t va, uint32_t& out) const {
    const uint8_t* p = at_va(va, 4);
    if (p) std::memcpy(&out, p, 4);
    return p;
  }
};

}  // namespace

// The file name is what follows the last slash or backslash. "C:\g\a.dll" gives "a.dll". A path
// with neither gives npos, and npos + 1 wraps to 0, so the whole path is kept.
Module::Module(Host& h, std::string file, std::string shown)
    : host(h), path(std::move(file)), name(std::move(shown)),
      file_name_(path.substr(path.find_last_of("/\\") + 1)) {}

// The gauges go first, since their headers live in the module's memory. A faulted module is not
// freed. FreeLibrary runs the entry routine, which may change the FPU control word, so the word is
// saved and taken back around it.
Module::~Module() {
  gauges.clear();
  if (handle && !faulted) {
    const uint16_t control = fpu_control_word();
    FreeLibrary(handle);  // its entry routine runs again
    fpu_take_back(control);
  }
}

// Compares ASCII letters without case; other bytes must match exactly. The first match wins.
Gauge* Module::find_gauge(const std::string& wanted) const {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
  };
  for (const std::unique_ptr<Gauge>& g : gauges)
    if (lower(g->name()) == lower(wanted)) return g.get();
  return nullptr;
}

std::string Module::gauge_names() const {
  std::string out;
  for (const std::unique_ptr<Gauge>& g : gauges) out += (out.empty() ? "" : ", ") + g->name();
  return out;
}

// Empty when the choice stands. A named gauge must exist. With no name, a module of more than one
// gauge is refused only when `one` is set. A module of no gauges gives an empty string.
std::string Module::gauge_choice_error(const std::string& wanted, bool one, const std::string& shown) const {
  if (!wanted.empty() && !find_gauge(wanted))
    return shown + " has no gauge named \"" + wanted + "\"; its gauges: " + gauge_names();
  if (wanted.empty() && one && gauges.size() > 1)
    return shown + " holds " + std::to_string(gauges.size()) + " gauges: " + gauge_names() + "; name one as " +
           shell_word(shown + "!GAUGE");
  return "";
}

bool Module::check_file(std::string& error) {
  pe = read_pe(path);
  if (!pe.error.empty()) return error = pe.error, false;
  if (!pe.is_dll()) return error = path + " is not a DLL", false;
  const char* not_gauge = " is not a gauge module: ";
  const PeExport* imports = pe.find_export("ImportTable");
  const PeExport* link = pe.find_export("Linkage");
  if (!imports || imports->ordinal != 1)
    return error = path + not_gauge + "no export ImportTable at ordinal 1", false;
  if (!link || link->ordinal != 2)
    return error = path + not_gauge + "no export Linkage at ordinal 2", false;
  for (const PeExport* e : {imports, link}) {
    const PeSection* s = pe.section_of(e->rva);
    if (!s || !s->writable() || s->executable())
      return error = path + not_gauge + e->name + " is not in writable data", false;
  }
  const FileView file{pe};
  const uint32_t linkage_at = pe.image_base + link->rva;
  uint32_t linkage_id = 0, gauge = 0, header_id = 0, elements = 0, first = 0, type = 0;
  // The addresses are preferred-base addresses from the file, with the same layouts the loaded
  // records use.
  if (!file.u32_at(linkage_at + offsetof(ModuleLinkage, linkage_id), linkage_id) || linkage_id != LinkageId)
    return error = path + not_gauge + "linkage_id is not 0x13", false;
  if (!file.u32_at(linkage_at + offsetof(ModuleLinkage, gauges), gauge) || !gauge ||
      !file.u32_at(gauge + offsetof(GaugeHeader, header_id), header_id))
    return error = path + not_gauge + "Linkage names no GaugeHeader", false;
  if (header_id != GaugeHeaderId) return error = path + not_gauge + "header_id is not 610", false;
  if (!file.u32_at(gauge + offsetof(GaugeHeader, elements), elements) || !file.u32_at(elements, first) ||
      !file.u32_at(first + offsetof(ElementHeader, element_type), type))
    return error = path + not_gauge + "the gauge has no root element", false;
  if (type != StaticImage)
    return error = path + not_gauge + "the root element is not a static image", false;
  return true;
}

// Beyond matching the exports, builds one Gauge per header in Linkage's list, in the list's order,
// after checking that each header and its elements word lie in the module.
bool Module::check_loaded(std::string& error) {
  void* by_ordinal_1 = reinterpret_cast<void*>(GetProcAddress(handle, MAKEINTRESOURCEA(1)));
  void* by_ordinal_2 = reinterpret_cast<void*>(GetProcAddress(handle, MAKEINTRESOURCEA(2)));
  void* by_name_1 = reinterpret_cast<void*>(GetProcAddress(handle, "ImportTable"));
  void* by_name_2 = reinterpret_cast<void*>(GetProcAddress(handle, "Linkage"));
  if (!by_ordinal_1 || by_ordinal_1 != by_name_1 || !by_ordinal_2 || by_ordinal_2 != by_name_2)
    return error = path + ": exports by name and by ordinal disagree", false;
  import_table = static_cast<ImportTable*>(by_ordinal_1);
  linkage = static_cast<ModuleLinkage*>(by_ordinal_2);
  if (!module_record(linkage, sizeof *linkage) || !module_record(import_table, sizeof *import_table))
    return error = path + ": exports lie outside the module", false;
  if (!module_writable(import_table, sizeof *import_table))
    return error = path + ": ImportTable lies in read-only memory, where the host cannot write", false;
  // The gauges, up to the null that ends the list, however many.
  for (size_t i = 0;; ++i) {
    // Each entry is checked before it is read, so a list with no null ends in an error instead of
    // reading past the image.
    if (!module_record(&linkage->gauges[i], 4))
      return error = path + ": Linkage's list of gauges runs to the end of the module without the null that "
                            "ends it", false;
    GaugeHeader* header = linkage->gauges[i];
    if (!header) break;
    const std::string which = "Linkage's gauge " + std::to_string(i + 1);
    if (!module_record(header, sizeof *header))
      return error = path + ": " + which + " points at " + where(header) + ", outside the module", false;
    if (!module_record(header->elements, 4))
      return error = path + ": the elements field of " + which + "'s header points at " + where(header->elements) +
                     ", outside the module", false;
    // Gauges built before a later entry fails stay in `gauges`.
    gauges.push_back(std::make_unique<Gauge>(*this, header));
  }
  // A list whose first entry is null names no gauge.
  if (gauges.empty()) return error = path + ": Linkage names no GaugeHeader", false;
  return true;
}

namespace {

// The module's own ways to end the process or its thread, taken from under
// it: a gauge that calls one is reported like any other fault.
void trapped_exit(const char* what) {
  // Static, so the text named in the exception outlives this frame. A later trapped call writes
  // over it.
  static char line[96];
  std::snprintf(line, sizeof line, "the module called %s", what);
  const ULONG_PTR info[1] = {reinterpret_cast<ULONG_PTR>(line)};
  RaiseException(kExitTrapCode, EXCEPTION_NONCONTINUABLE, 1, info);
}
void WINAPI trap_exit_process(UINT code) {
  static char what[48];
  std::snprintf(what, sizeof what, "ExitProcess(%u)", code);
  trapped_exit(what);
}
BOOL WINAPI trap_terminate_process(HANDLE, UINT code) {
  static char what[48];
  std::snprintf(what, sizeof what, "TerminateProcess(%u)", code);
  trapped_exit(what);
  // Not reached: the noncontinuable exception does not return here.
  return FALSE;
}
void WINAPI trap_exit_thread(DWORD code) {
  static char what[48];
  std::snprintf(what, sizeof what, "ExitThread(%lu)", static_cast<unsigned long>(code));
  trapped_exit(what);
}

}  // namespace

// Points each address-table slot of ExitProcess, TerminateProcess or ExitThread at a trap. Steps
// of one void* are 4 bytes here, so address_table 0x3000 and i = 2 give handle+0x3008. Ordinal
// imports never match the names.
void Module::trap_exits() {
  for (const PeImport& imp : pe.imports)
    for (size_t i = 0; i < imp.functions.size(); ++i) {
      const std::string& f = imp.functions[i];
      void* trap = f == "ExitProcess"        ? reinterpret_cast<void*>(trap_exit_process)
                   : f == "TerminateProcess" ? reinterpret_cast<void*>(trap_terminate_process)
                   : f == "ExitThread"       ? reinterpret_cast<void*>(trap_exit_thread)
                                             : nullptr;
      void** slot = reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + imp.address_table) + i;
      if (!trap || !in_module(slot, 4)) continue;
      DWORD old;
      // The table may be read-only after the load. Its protection is lifted for the write and then
      // restored. If VirtualProtect fails, the slot stays as Windows set it.
      if (VirtualProtect(slot, 4, PAGE_READWRITE, &old)) {
        *slot = trap;
        VirtualProtect(slot, 4, old, &old);
      }
    }
}

// The first DLL or function the module imports that this Windows lacks,
// with the error Windows gives for it, for a gauge maker; empty for none.
// Asked before it loads: Windows' error does not say which, and Wine puts
// a stub that ends the process in place of a missing function.
std::string Module::missing_import() const {
  for (const PeImport& imp : pe.imports) {
    // Its exports only: none of its code runs.
    HMODULE dll = LoadLibraryExA(imp.dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!dll)
      return "it imports " + imp.dll + ", which this Windows does not have (error " +
             std::to_string(ERROR_MOD_NOT_FOUND) + "): link that code in, or do without it";
    std::string missing;
    for (const std::string& f : imp.functions) {
      // An import by ordinal is kept as "#n" and asked for as MAKEINTRESOURCEA(n); "#12" asks for
      // ordinal 12.
      const char* name = f[0] == '#' ? MAKEINTRESOURCEA(std::strtoul(f.c_str() + 1, nullptr, 10)) : f.c_str();
      // Only the first missing function of the DLL is kept.
      if (missing.empty() && !GetProcAddress(dll, name)) missing = f;
    }
    FreeLibrary(dll);
    if (!missing.empty()) {
      const int code = missing[0] == '#' ? ERROR_INVALID_ORDINAL : ERROR_PROC_NOT_FOUND;
      return "it imports " + missing + " from " + imp.dll + ", which this Windows's " + imp.dll +
             " does not export (error " + std::to_string(code) + "): do without it, or look it up with GetProcAddress";
    }
  }
  return "";
}

// Why Windows refused the module, for a gauge maker: a DLL or function it
// imports, its fixed base, or its image. The same words in every command.
std::string Module::refusal(unsigned long code, LoadResult::Cause& cause) const {
  // Every reason ends with the code Windows gave.
  const std::string error = " (error " + std::to_string(code) + ")";
  char s[300];
  switch (code) {
    // Windows does not say which import failed, so every imported DLL is listed.
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_INVALID_ORDINAL: {
      cause = LoadResult::AnImport;
      std::string dlls;
      for (const PeImport& imp : pe.imports) dlls += (dlls.empty() ? "" : ", ") + imp.dll;
      return "a DLL it imports (" + dlls + ") needs a DLL or function that this Windows does not have" + error;
    }
    // The cause is set to ItsBase only without relocations. Otherwise it keeps what the caller
    // set.
    case ERROR_INVALID_ADDRESS:
      if (!pe.reloc_size) {
        cause = LoadResult::ItsBase;
        std::snprintf(s, sizeof s, "it has no relocation table, so it loads only at its preferred base "
                      "0x%08X, and that is taken in this process", unsigned(pe.image_base));
        return s + error + ": link it with its relocations (not with a fixed base)";
      }
      std::snprintf(s, sizeof s, "Windows found no room for its image of %u bytes", unsigned(pe.size_of_image));
      return s + error;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      std::snprintf(s, sizeof s, "Windows found no memory for its image of %u bytes", unsigned(pe.size_of_image));
      return s + error;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return "Windows does not take it as a 32-bit x86 DLL: its headers or sections break the image format" +
             error;
    default: {
      char text[200] = "";
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(code), 0, text,
                     sizeof text, nullptr);
      std::string said = text;
      while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
      return (said.empty() ? "Windows gave no reason" : said) + error;
    }
  }
}

// The steps run in order: check the file, check its imports, reserve the base if asked, load under
// the guard, sort out the failure, check the loaded records, set the traps, then hand over the
// services. Unusable, Refused, Faulted and NotMoved each return early with `error` set.
LoadResult::Status Module::load(bool reserve_preferred_base, LoadResult& result) {
  std::string& error = result.error;
  if (!check_file(error)) return LoadResult::Unusable;
  // Used for every refusal, so each one sets its cause, its reason and the same opening words.
  auto refused = [&](LoadResult::Cause cause, const std::string& reason) {
    result.cause = cause;
    result.reason = reason;
    error = path + ": Windows refused to load it: " + reason;
    return LoadResult::Refused;
  };
  if (const std::string missing = missing_import(); !missing.empty()) return refused(LoadResult::AnImport, missing);
  void* taken = reserve_preferred_base ? VirtualAlloc(reinterpret_cast<void*>(uintptr_t(pe.image_base)),
                                                      pe.size_of_image, MEM_RESERVE, PAGE_NOACCESS)
                                       : nullptr;
  guard_loading(true, host.timeout_ms, this);
  // The word is saved before the entry routine runs, read again after it, and put back. Only the
  // kFpuControlBits part is compared.
  const uint16_t control = fpu_control_word();
  handle = LoadLibraryA(path.c_str());
  DWORD load_error = GetLastError();
  const uint16_t left = fpu_control_word();
  fpu_take_back(control);
  guard_loading(false, host.timeout_ms, this);
  // A changed control word is reported through host.fault and kept in entry_fpu, but the load goes
  // on.
  if ((left & kFpuControlBits) != (control & kFpuControlBits)) {
    // Some runtimes' start-up code unmasks exceptions for their own use;
    // the host's sums after the load would trap under it.
    char line[200];
    std::snprintf(line, sizeof line, "the entry routine (DllMain) changed the FPU control word from 0x%04X to "
                  "0x%04X as Windows loaded the module, and left it so", control, left);
    entry_fpu = line;
    host.fault(line);
  }
  if (taken) VirtualFree(taken, 0, MEM_RELEASE);
  // A fault in the entry routine takes precedence over any load error.
  if (const char* fault_line = guard_load_fault()) return error = fault_line, LoadResult::Faulted;
  if (!handle && load_error == ERROR_DLL_INIT_FAILED)
    return error = path + ": the entry routine refused the load (it returned FALSE)", LoadResult::Faulted;
  if (handle && reinterpret_cast<uintptr_t>(handle) != pe.image_base && !pe.reloc_size) {
    // Placed elsewhere with nothing to fix its addresses, where Windows
    // refuses (Wine does so unless the file says its relocations were
    // stripped): nothing in it can be followed.
    FreeLibrary(handle);
    // FreeLibrary runs the entry routine again, so the control word is taken back once more.
    fpu_take_back(control);
    handle = nullptr;
    // Passing ERROR_INVALID_ADDRESS on makes refusal name the base as the cause.
    load_error = ERROR_INVALID_ADDRESS;
  }
  // The move is blamed only when the module has relocations. A module without them goes on to
  // refusal instead, where ERROR_INVALID_ADDRESS gives ItsBase.
  if (!handle && taken && pe.reloc_size) {
    char line[200];
    std::snprintf(line, sizeof line, ": Windows could not load it away from its preferred base "
                  "0x%08X (error %lu)", unsigned(pe.image_base), static_cast<unsigned long>(load_error));
    return error = path + line, LoadResult::NotMoved;
  }
  if (!handle) {
    LoadResult::Cause cause = LoadResult::TheImage;
    const std::string reason = refusal(load_error, cause);
    return refused(cause, reason);
  }
  if (!check_loaded(error)) return LoadResult::Unusable;
  trap_exits();
  import_table->services = host.table;  // before anything else of the gauge runs
  return LoadResult::Loaded;
}

// Calls module_init when `begin` is set, module_deinit otherwise. Nothing is called after a fault
// or for a null pointer. A pointer outside the module's sections is reported instead of called.
// module_inits grows by one for each init only.
void Module::module_routine(bool begin) {
  if (faulted) return;
  const char* what = begin ? "module_init" : "module_deinit";
  void* routine = reinterpret_cast<void*>(begin ? linkage->module_init : linkage->module_deinit);
  if (!routine) return;
  if (!module_record(routine, 1)) {
    host.fault(std::string("Linkage's ") + what + " " + where(routine) + " is not code of the module");
    return;
  }
  module_inits += begin;
  host.call(*this, what, routine, nullptr, 0, 0, Returns::Nothing, false);
}

LoadResult Host::load(const std::string& path, const LoadOptions& options) {
  const std::string name = options.name.empty() ? path.substr(path.find_last_of("/\\") + 1) : options.name;
  // Stored before loading so Host owns the Module either way. On failure it is unloaded again.
  modules_.push_back(std::make_unique<Module>(*this, path, name));
  Module& module = *modules_.back();
  LoadResult result;
  result.status = module.load(options.reserve_preferred_base, result);
  if (result) {
    result.module = &module;
    module.module_routine(true);  // once, before any of its gauges
  } else {
    unload(module);
  }
  return result;
}

// The shown name is printed, but file_name_ is what a found module's path must contain. The
// executable itself never counts.
std::string Module::where(const void* address) const {
  // While Windows loads the module (its entry routine runs), its handle is
  // not known yet: ask which module holds the address.
  HMODULE base = handle;
  char found[MAX_PATH] = "";
  if (!base &&
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<const char*>(address), &base) &&
      (!GetModuleFileNameA(base, found, sizeof found) ||
       !std::strstr(found, file_name_.c_str()) || base == GetModuleHandleA(nullptr)))
    base = nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(address), from = reinterpret_cast<uintptr_t>(base);
  char s[300];
  if (base && at >= from && at - from < pe.size_of_image)
    std::snprintf(s, sizeof s, "%s+0x%X", name.c_str(), unsigned(at - from));
  else
    std::snprintf(s, sizeof s, "%p, outside the module", address);
  return s;
}

// The section must hold the whole range and be readable, and writable when `write` is set. A range
// crossing a section's end is refused.
bool Module::in_section(const void* p, size_t size, bool write) const {
  if (!in_module(p, size)) return false;
  const uint32_t rva = uint32_t(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(handle));
  for (const PeSection& s : pe.sections) {
    const uint32_t length = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva >= s.rva && rva - s.rva < length && size <= length - (rva - s.rva))
      return s.readable() && (!write || s.writable());
  }
  return false;
}

// Size is checked before it is subtracted, so nothing wraps. With size_of_image 0x5000 and size 4,
// offsets up to 0x4FFC fit.
bool Module::in_module(const void* p, size_t size) const {
  if (!handle) return false;
  const uintptr_t base = reinterpret_cast<uintptr_t>(handle), at = reinterpret_cast<uintptr_t>(p);
  return at >= base && size <= pe.size_of_image && at - base <= pe.size_of_image - size;
}
