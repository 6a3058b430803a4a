// The rows about the module's file and how it loads: file, imports,
// relocation. They read the file itself and run even when it does not load.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

// Short names for the results, so each row's return reads as PASS, WARN or FAIL.
constexpr CheckRow::Result Pass = CheckRow::Pass, Warn = CheckRow::Warn, Fail = CheckRow::Fail;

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
  // Matched exactly, case included, against each imported function name.
  const char* function;
  // Goes into the warning text as "(from ... on)".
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

// Each byte goes through unsigned char so bytes above 127 never reach tolower as negative values;
// DLL names such as "MSVCRT.DLL" then match the lower-case prefixes.
std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every finding is gathered in `wrong`, but only the first is reported. The "sections" figure is
// always given; "bitmaps" is given only when the module is loaded.
Found file_row(ModuleSubject& s, size_t) {
  const PeFile& pe = s.pe;
  std::vector<std::string> wrong;
  // A load failure charged to this row is put first, so it is the finding that is reported.
  if (s.not_loaded_row == &kFileRow) wrong.push_back(s.not_loaded);
  // Any export besides the two is a finding; a nameless export is named by its ordinal.
  for (const PeExport& e : pe.exports)
    if (e.name != "ImportTable" && e.name != "Linkage")
      wrong.push_back("exports " + (e.name.empty() ? "ordinal " + std::to_string(e.ordinal) : e.name) +
                      " besides ImportTable and Linkage");
  // This loop's `s` is a section and hides the subject `s` inside the loop only.
  for (const PeSection& s : pe.sections)
    if (s.writable() && s.executable())
      wrong.push_back("section " + s.name + " is both writable and executable");
  std::string bitmaps;
  for (Gauge* g : s.gauges)
    for (ElementHeader* e : g->elements()) {
      // A negative resource_id names no bitmap.
      if (e->resource_id < 0) continue;
      if (!pe.find_resource(uintptr_t(RT_BITMAP), uint32_t(e->resource_id)))
        wrong.push_back((s.gauges.size() > 1 ? g->name() + "'s " : "") + g->element_label(e) +
                        " names bitmap " + std::to_string(e->resource_id) + ", which the file does not carry");
      else if ((bitmaps + ' ').find(' ' + std::to_string(e->resource_id) + ' ') == std::string::npos)
        (bitmaps += ' ') += std::to_string(e->resource_id);
    }
  CheckFigures figures = {{"sections", double(pe.sections.size())}};
  // Each distinct id is preceded by exactly one space, so counting spaces counts the bitmaps.
  if (s.module) figures.push_back({"bitmaps", double(std::count(bitmaps.begin(), bitmaps.end(), ' '))});
  if (!wrong.empty()) return {Fail, wrong[0], figures};
  if (!s.module) bitmaps = " not read (it does not load)";
  return {Pass, "a 32-bit DLL exporting ImportTable (1) and Linkage (2), " + std::to_string(pe.sections.size()) +
                    " sections, bitmaps" + (bitmaps.empty() ? " none" : bitmaps), figures};
}

// Builds "dll: f g; dll2: h" and keeps only the first runtime DLL and the first newer function
// seen. Checks run in order: a load failure, then a runtime import, then a TLS directory, which
// each fail; a newer function only warns.
Found imports_row(ModuleSubject& s, size_t) {
  const PeFile& pe = s.pe;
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
  if (s.not_loaded_row == &kImportsRow) return {Fail, s.not_loaded + " (imports: " + list + ")", figures};
  if (!runtime.empty())
    return {Fail, "imports " + runtime + ", a C/C++ runtime that a plain Windows 95 does not have; link the "
                  "runtime in statically or do without it (imports: " + list + ")", figures};
  // Fails on any non-zero TLS directory size, even when no runtime is imported.
  if (pe.directory_size[IMAGE_DIRECTORY_ENTRY_TLS])
    return {Fail, "has a TLS directory: static thread-local storage in a DLL loaded by LoadLibrary fails "
                  "before Windows Vista (imports: " + list + ")", figures};
  if (!newer.empty()) return {Warn, "imports " + newer + ", which Windows 95 lacks (imports: " + list + ")", figures};
  return {Pass, list, figures};
}

// Loads the module again, forced away from its preferred base. Without a relocation table the row
// fails even when the module does not load; with a table it is NotRun, because the move cannot be
// tried.
Found relocation_row(ModuleSubject& s, size_t) {
  const uint32_t base = s.pe.image_base, size = s.pe.reloc_size;
  const std::string no_table = "no relocation table: Windows cannot load it anywhere but at 0x" + hex8(base) +
                               ", which another gauge in the panel may hold";
  CheckFigures figures = {{"preferred_base", base}, {"relocation_bytes", size}};
  if (s.not_loaded_row == &kRelocationRow) return {Fail, s.not_loaded, figures};
  if (!s.module) return size ? Found{CheckRow::NotRun, s.not_run(), figures} : Found{Fail, no_table, figures};
  const LoadResult moved = s.open(true);
  if (!moved) {
    // Reopened normally so the rows after this one still have a module.
    s.open(false);  // the rows after this one drive it where it loads, if it does
    return {Fail, size ? "cannot be loaded away from its preferred base: " + moved.error : no_table, figures};
  }
  // The rows after this one find `moved` set and run on this relocated load.
  s.moved = true;
  const uintptr_t at = reinterpret_cast<uintptr_t>(s.module->handle);
  figures.push_back({"loaded_at", double(at)});
  // If the loader placed it at its base anyway, no relocation was applied, so the table stayed
  // untried and the row fails.
  if (at == base)
    return {Fail, "Windows did not move it off its preferred base 0x" + hex8(base) +
                      ", so its relocation table went untried", figures};
  return {Pass, "moved from 0x" + hex8(base) + " to 0x" + hex8(uint32_t(at)) + " by its " + std::to_string(size) +
                    " bytes of relocations", figures};
}

}  // namespace

// File rows run without needing a load, are not early, and have no window function; their order
// comes from check_rows.
const RowDef kFileRow = {"file", "a 32-bit DLL of this format: exports, headers, sections, the bitmaps its records name", RowOn::File, false, false, file_row, nullptr};
const RowDef kImportsRow = {"imports", "every DLL and function; a C/C++ runtime or static TLS fails", RowOn::File, false, false, imports_row, nullptr};
const RowDef kRelocationRow = {"relocation", "loaded away from its preferred base, as in a full panel", RowOn::File, false, false, relocation_row, nullptr};
