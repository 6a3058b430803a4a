// Reads a 32-bit Windows executable file as the loader would see it: headers,
// sections, exports, imports, relocations and resources. The bench uses it to
// check a module before it lets Windows run any of the module's code, and to
// show what the module carries.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PeSection {
  std::string name;
  uint32_t rva = 0, virtual_size = 0, raw_offset = 0, raw_size = 0, flags = 0;
  bool readable() const { return flags & IMAGE_SCN_MEM_READ; }
  bool writable() const { return flags & IMAGE_SCN_MEM_WRITE; }
  bool executable() const { return flags & IMAGE_SCN_MEM_EXECUTE; }
};

struct PeExport {
  uint32_t ordinal = 0;
  std::string name;  // empty when exported by ordinal only
  uint32_t rva = 0;
};

struct PeImport {
  std::string dll;
  std::vector<std::string> functions;  // "#N" for imports by ordinal
  uint32_t address_table = 0;          // RVA of the addresses the loader fills, one per function
};

struct PeResource {
  uint32_t type = 0, id = 0, language = 0;  // numbers; named entries get 0xFFFFFFFF
  uint32_t rva = 0, size = 0;
};

struct PeFile {
  std::string error;  // empty when the file is a readable PE32 image
  bool cut_short = false;  // empty, or ends before its headers or sections do: as a build still writing it leaves it
  std::vector<uint8_t> bytes;
  uint16_t machine = 0, characteristics = 0;
  uint16_t os_major = 0, os_minor = 0, subsystem_major = 0, subsystem_minor = 0;
  uint32_t image_base = 0, size_of_image = 0;
  uint32_t entry_point = 0;              // RVA, 0 for none
  uint32_t time_stamps[3] = {};          // file header, export and resource directories
  uint32_t directory_size[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};  // by IMAGE_DIRECTORY_ENTRY_*
  uint32_t reloc_rva = 0, reloc_size = 0;
  std::vector<PeSection> sections;
  std::string export_name;  // the module name in the export directory
  std::vector<PeExport> exports;
  std::vector<PeImport> imports;
  std::vector<PeResource> resources;

  bool is_dll() const { return characteristics & IMAGE_FILE_DLL; }
  const PeSection* section_of(uint32_t rva) const;
  // The file bytes behind an address range, or null when it is not in the file.
  const uint8_t* at(uint32_t rva, uint32_t size) const;
  // A record at an address, copied out of the file; false when the file
  // does not hold all of it.
  template <class T>
  bool read(uint32_t rva, T& out) const {
    const uint8_t* p = at(rva, sizeof out);
    if (p) std::memcpy(&out, p, sizeof out);
    return p;
  }
  const PeExport* find_export(const std::string& name) const;
  const PeResource* find_resource(uint32_t type, uint32_t id) const;
};

PeFile read_pe(const std::string& path);
