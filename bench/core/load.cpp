// Loading a module as the host does: the file is checked before any of its
// code runs, then Windows loads it (its entry routine runs, guarded), the
// exports are found, the service table goes into ImportTable, and the
// module's ways of ending the process are pointed at a trap.
#include <cstdio>
#include <cstring>

#include "bench/core/host.h"

namespace {

// Reads the module's records from the file, before anything of it runs.
struct FileView {
  // A reference, not a copy: the view reads the file's bytes as parsed by read_pe, and is good
  // only while that PeFile lives.
  const PeFile& pe;
  // Pointers stored in the file hold addresses at the preferred base, so the base is taken off to
  // get an offset into the image. For example, base 0x10000000 and va 0x10002000 asks pe.at for
  // 0x2000. An address below the base gives nullptr instead of wrapping round to a huge offset.
  const uint8_t* at_va(uint32_t va, uint32_t size) const {
    return va < pe.image_base ? nullptr : pe.at(va - pe.image_base, size);
  }
  // memcpy reads the word whatever its alignment. On failure `out` keeps its old value, which is
  // why callers start their variables at zero.
  bool u32_at(uint32_t va, uint32_t& out) const {
    const uint8_t* p = at_va(va, 4);
    if (p) std::memcpy(&out, p, 4);
    return p;
  }
};

}  // namespace

// Follows Linkage to its first gauge header, to that header's element list and to the first
// element's type, all in the file's bytes. A module whose records lead nowhere is refused before
// Windows runs its entry routine. Each check sets `error` and returns false at the first failure.
bool Bench::check_file() {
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
  // The host later writes the service table into ImportTable, so both records must lie in data it
  // can write.
  for (const PeExport* e : {imports, link}) {
    const PeSection* s = pe.section_of(e->rva);
    if (!s || !s->writable() || s->executable())
      return error = path + not_gauge + e->name + " is not in writable data", false;
  }
  const FileView file{pe};
  const uint32_t base = pe.image_base;
  uint32_t linkage_id = 0, gauge = 0, header_id = 0, elements = 0, first = 0, type = 0;
  if (!file.u32_at(base + link->rva, linkage_id) || linkage_id != LinkageId)
    return error = path + not_gauge + "linkage_id is not 0x13", false;
  // The gauge pointer is the word 24 bytes into Linkage. A zero pointer is refused before it is
  // followed.
  if (!file.u32_at(base + link->rva + 24, gauge) || !gauge || !file.u32_at(gauge, header_id))
    return error = path + not_gauge + "Linkage names no GaugeHeader", false;
  if (header_id != GaugeHeaderId) return error = path + not_gauge + "header_id is not 610", false;
  // The elements word, 8 bytes into the header, points at a list. Its first entry points at the
  // root element, whose first word is the type.
  if (!file.u32_at(gauge + 8, elements) || !file.u32_at(elements, first) ||
      !file.u32_at(first, type))
    return error = path + not_gauge + "the gauge has no root element", false;
  if (type != StaticImage)
    return error = path + not_gauge + "the root element is not a static image", false;
  return true;
}

// After the load, ordinals 1 and 2 and the two names must resolve to the same addresses. The
// records must also lie inside the loaded image, with ImportTable in writable memory. Only then
// are import_table, linkage and header set from them.
bool Bench::check_loaded() {
  void* by_ordinal_1 = reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
  void* by_ordinal_2 = reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
  void* by_name_1 = reinterpret_cast<void*>(GetProcAddress(module, "ImportTable"));
  void* by_name_2 = reinterpret_cast<void*>(GetProcAddress(module, "Linkage"));
  if (!by_ordinal_1 || by_ordinal_1 != by_name_1 || !by_ordinal_2 || by_ordinal_2 != by_name_2)
    return error = path + ": exports by name and by ordinal disagree", false;
  import_table = static_cast<struct ImportTable*>(by_ordinal_1);
  linkage = static_cast<ModuleLinkage*>(by_ordinal_2);
  if (!module_record(linkage, sizeof *linkage) || !module_record(import_table, sizeof *import_table))
    return error = path + ": exports lie outside the module", false;
  if (!module_writable(import_table, sizeof *import_table))
    return error = path + ": ImportTable lies in read-only memory, where the host cannot write", false;
  // Only the first gauge that Linkage names is used here.
  header = linkage->gauges[0];
  if (!module_record(header, sizeof *header) || !module_record(header->elements, 4))
    return error = path + ": the gauge header lies outside the module", false;
  return true;
}

namespace {

// The module's own ways to end the process or its thread, taken from under
// it: a gauge that calls one is reported like any other fault.
void trapped_exit(const char* what) {
  // Static, so the text whose address travels in the exception stays valid after this frame is
  // left. A second trapped call writes over it.
  static char line[96];
  std::snprintf(line, sizeof line, "the module called %s", what);
  const ULONG_PTR info[1] = {reinterpret_cast<ULONG_PTR>(line)};
  // A noncontinuable exception cannot be resumed, so the module's call to the exit routine never
  // returns to it.
  RaiseException(0xE0474155, EXCEPTION_NONCONTINUABLE, 1, info);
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
  // Only for the signature: the noncontinuable exception does not come back here.
  return FALSE;
}
void WINAPI trap_exit_thread(DWORD code) {
  static char what[48];
  std::snprintf(what, sizeof what, "ExitThread(%lu)", static_cast<unsigned long>(code));
  trapped_exit(what);
}

}  // namespace

// Each imported function named ExitProcess, TerminateProcess or ExitThread, from any DLL, has its
// slot in the loaded image's address table pointed at a trap. Slots are 4 bytes, so address_table
// 0x3000 and i = 2 give module+0x3008. Imports by ordinal do not match any of the names.
void Bench::trap_exits() {
  for (const PeImport& imp : pe.imports)
    for (size_t i = 0; i < imp.functions.size(); ++i) {
      const std::string& f = imp.functions[i];
      void* trap = f == "ExitProcess"        ? reinterpret_cast<void*>(trap_exit_process)
                   : f == "TerminateProcess" ? reinterpret_cast<void*>(trap_terminate_process)
                   : f == "ExitThread"       ? reinterpret_cast<void*>(trap_exit_thread)
                                             : nullptr;
      void** slot = reinterpret_cast<void**>(reinterpret_cast<char*>(module) + imp.address_table + 4 * i);
      if (!trap || !in_module(slot, 4)) continue;
      DWORD old;
      // The address table may be read-only once loaded. Its protection is lifted for the write and
      // then put back. If VirtualProtect fails, the slot keeps Windows' pointer.
      if (VirtualProtect(slot, 4, PAGE_READWRITE, &old)) {
        *slot = trap;
        VirtualProtect(slot, 4, old, &old);
      }
    }
}

bool Bench::load(const std::string& module_path) {
  path = module_path;
  file_name = path.substr(path.find_last_of("/\\") + 1);
  if (!check_file()) return false;
  // Reserving the preferred base forces Windows to place the module elsewhere, which tests its
  // relocations. The reservation lasts only through LoadLibraryA.
  void* taken = reserve_preferred_base ? VirtualAlloc(reinterpret_cast<void*>(uintptr_t(pe.image_base)),
                                                      pe.size_of_image, MEM_RESERVE, PAGE_NOACCESS)
                                       : nullptr;
  guard_loading(true, timeout_ms);
  module = LoadLibraryA(path.c_str());
  // Read at once, before guard_loading or VirtualFree can change the last error.
  const DWORD load_error = GetLastError();
  guard_loading(false, timeout_ms);
  if (taken) VirtualFree(taken, 0, MEM_RELEASE);
  // A fault in the entry routine is reported before any load error.
  if (const char* fault_line = guard_load_fault()) {
    load_fault = true;
    return error = fault_line, false;
  }
  // With the base reserved, any failure other than the entry routine's refusal is blamed on the
  // move.
  if (!module && taken && load_error != ERROR_DLL_INIT_FAILED) {
    moved_failed = true;
    char line[200];
    std::snprintf(line, sizeof line, ": Windows could not load it away from its preferred base "
                  "0x%08X (error %lu)%s", unsigned(pe.image_base), static_cast<unsigned long>(load_error),
                  pe.reloc_size ? "" : ": it has no relocation table");
    return error = path + line, false;
  }
  if (!module) {
    load_fault = load_error == ERROR_DLL_INIT_FAILED;
    error = load_fault ? path + ": the entry routine refused the load (it returned FALSE)"
                       : path + ": Windows could not load it (error " + std::to_string(load_error) + ")";
    return false;
  }
  if (reinterpret_cast<uintptr_t>(module) != pe.image_base && !pe.reloc_size) {
    // Placed elsewhere with nothing to fix its addresses: nothing in it can
    // be followed.
    FreeLibrary(module);
    module = nullptr;
    moved_failed = true;
    char line[200];
    std::snprintf(line, sizeof line, ": Windows could not load it at its preferred base 0x%08X, and it "
                  "has no relocation table to be moved by", unsigned(pe.image_base));
    return error = path + line, false;
  }
  if (!check_loaded()) return false;
  trap_exits();
  // The services must be in place before any other gauge code runs.
  import_table->services = table;  // before anything else of the gauge runs
  return true;
}

std::string Bench::where(const void* address) const {
  // While Windows loads the module (its entry routine runs), `module` is
  // not known yet: ask which module holds the address.
  HMODULE base = module;
  char found[MAX_PATH] = "";
  // Found from the address, a module counts only if its path contains file_name and it is not the
  // bench's executable.
  if (!base &&
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<const char*>(address), &base) &&
      (!GetModuleFileNameA(base, found, sizeof found) ||
       !std::strstr(found, file_name.c_str()) || base == GetModuleHandleA(nullptr)))
    base = nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(address), from = reinterpret_cast<uintptr_t>(base);
  char s[300];
  // For example, module 0x10000000 and address 0x10001234 give "name+0x1234".
  if (base && at >= from && at - from < pe.size_of_image)
    std::snprintf(s, sizeof s, "%s+0x%X", file_name.c_str(), unsigned(at - from));
  else
    std::snprintf(s, sizeof s, "%p, outside the module", address);
  return s;
}

// Finds the section that holds the whole range. The section must have the 0x40000000 flag bit set
// and, when `write` is asked, be writable. A range that crosses a section's end is refused.
bool Bench::module_section(const void* p, size_t size, bool write) const {
  if (!in_module(p, size)) return false;
  const uint32_t rva = uint32_t(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(module));
  for (const PeSection& s : pe.sections) {
    // The larger of the two sizes is used. With rva 0x1000 and length 0x200, 16 bytes at rva
    // 0x11F0 fit, since 16 ≤ 0x10 + 0... no: 16 ≤ 0x200 − 0x1F0 = 0x10.
    const uint32_t length = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva >= s.rva && rva - s.rva < length && size <= length - (rva - s.rva))
      return (s.flags & 0x40000000u) && (!write || s.writable());
  }
  return false;
}

// Size is compared before it is subtracted, so nothing wraps. With size_of_image 0x5000 and size
// 4, the range fits up to an offset of 0x4FFC. With no handle, nothing is in the module.
bool Bench::in_module(const void* p, size_t size) const {
  if (!module) return false;
  const uintptr_t base = reinterpret_cast<uintptr_t>(module), at = reinterpret_cast<uintptr_t>(p);
  return at >= base && size <= pe.size_of_image && at - base <= pe.size_of_image - size;
}
