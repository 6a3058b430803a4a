// A loaded gauge module: its file, as read before anything of it ran; where
// Windows put it; its two exported records; and its gauges, one for each
// header Linkage lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/core/host.h"
#include "bench/core/pe.h"

class Module {
 public:
  Module(Host& host, std::string path, std::string name);
  ~Module();  // FreeLibrary, unless it faulted (then it is not safe to)
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The steps of Host::load: its status, with `error` set unless Loaded
  // (and the reason and cause when Windows refused it).
  LoadResult::Status load(bool reserve_preferred_base, LoadResult& result);

  Host& host;
  const std::string path;
  const std::string name;       // the file as named in reports
  PeFile pe;
  HMODULE handle = nullptr;
  ModuleLinkage* linkage = nullptr;
  ImportTable* import_table = nullptr;
  std::vector<std::unique_ptr<Gauge>> gauges;  // as Linkage lists them
  bool faulted = false;         // it faulted: no more calls into it
  // What its entry routine did to the x87 control word as it loaded, said
  // as a fault too; empty when it gave the word back. The bench takes its
  // own back after every entry routine.
  std::string entry_fpu;

  Gauge& gauge(size_t index = 0) { return *gauges[index]; }
  // The gauge of that name, in any case, as panel.cfg names it; null for none.
  Gauge* find_gauge(const std::string& name) const;
  std::string gauge_names() const;  // "left, middle, right"
  // What is wrong with choosing gauge `wanted` (any name: every gauge, or
  // with `one`, the only one), the module named as `shown`; empty if nothing.
  std::string gauge_choice_error(const std::string& wanted, bool one, const std::string& shown) const;

  // module_init (begin) or module_deinit: once per load, around every gauge
  // of the module. Not after a fault.
  void module_routine(bool begin);
  int module_inits = 0;         // module_init calls made

  // Memory of the module the bench may follow.
  bool in_module(const void* p, size_t size) const;
  // Inside one section of the image that may be read (written): from the
  // section table, so cheap enough for every service call.
  bool module_record(const void* p, size_t size) const { return in_section(p, size, false); }
  bool module_writable(const void* p, size_t size) const { return in_section(p, size, true); }
  std::string where(const void* address) const;  // "vaneo2.gau+0x1234" or an address

 private:
  bool in_section(const void* p, size_t size, bool write) const;
  bool check_file(std::string& error);
  bool check_loaded(std::string& error);
  std::string missing_import() const;
  std::string refusal(unsigned long windows_error, LoadResult::Cause& cause) const;
  void trap_exits();
  std::string file_name_;       // of the file loaded, which may be a copy
};
