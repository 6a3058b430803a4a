#include "bench/core/pe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string c_string(const PeFile& pe, uint32_t rva) {
  std::string s;
  for (const uint8_t* p; (p = pe.at(rva, 1)) && *p && s.size() < 256; ++rva) s += char(*p);
  return s;
}

void read_exports(PeFile& pe, uint32_t rva, uint32_t size) {
  const uint8_t* dir = pe.at(rva, 40);
  if (!size || !dir) return;
  pe.time_stamps[1] = u32(dir + 4);
  pe.export_name = c_string(pe, u32(dir + 12));
  const uint32_t base = u32(dir + 16), functions = u32(dir + 20), names = u32(dir + 24);
  const uint8_t* addresses = pe.at(u32(dir + 28), functions * 4);
  const uint8_t* name_rvas = pe.at(u32(dir + 32), names * 4);
  const uint8_t* ordinals = pe.at(u32(dir + 36), names * 2);
  if (!addresses || functions > 4096 || (names && (!name_rvas || !ordinals))) return;
  for (uint32_t i = 0; i < functions; ++i) {
    PeExport e{base + i, "", u32(addresses + 4 * i)};
    if (!e.rva) continue;
    for (uint32_t n = 0; n < names && n < 4096; ++n)
      if (u16(ordinals + 2 * n) == i) e.name = c_string(pe, u32(name_rvas + 4 * n));
    pe.exports.push_back(e);
  }
}

void read_imports(PeFile& pe, uint32_t rva, uint32_t size) {
  for (uint32_t at = rva; size && at + 20 <= rva + size; at += 20) {
    const uint8_t* d = pe.at(at, 20);
    if (!d || !u32(d + 12)) break;
    PeImport imp{c_string(pe, u32(d + 12)), {}, u32(d + 16)};
    uint32_t thunk = u32(d) ? u32(d) : u32(d + 16);
    for (const uint8_t* t; (t = pe.at(thunk, 4)) && u32(t) && imp.functions.size() < 4096; thunk += 4)
      imp.functions.push_back(u32(t) & 0x80000000u ? "#" + std::to_string(u32(t) & 0xFFFF)
                                                   : c_string(pe, u32(t) + 2));
    pe.imports.push_back(imp);
  }
}

// Type / id / language, three levels of the resource directory.
void read_resources(PeFile& pe, uint32_t root) {
  if (const uint8_t* top = pe.at(root, 16)) pe.time_stamps[2] = u32(top + 4);
  auto entries = [&](uint32_t dir_offset, auto&& each) {
    const uint8_t* dir = pe.at(root + dir_offset, 16);
    if (!dir) return;
    const uint32_t count = u16(dir + 12) + u16(dir + 14);
    for (uint32_t i = 0; i < count && i < 1024; ++i) {
      const uint8_t* e = pe.at(root + dir_offset + 16 + 8 * i, 8);
      if (!e) return;
      const uint32_t name = u32(e), target = u32(e + 4);
      each(name & 0x80000000u ? 0xFFFFFFFFu : name, target);
    }
  };
  entries(0, [&](uint32_t type, uint32_t t1) {
    if (!(t1 & 0x80000000u)) return;
    entries(t1 & 0x7FFFFFFF, [&](uint32_t id, uint32_t t2) {
      if (!(t2 & 0x80000000u)) return;
      entries(t2 & 0x7FFFFFFF, [&](uint32_t language, uint32_t t3) {
        const uint8_t* data = pe.at(root + (t3 & 0x7FFFFFFF), 16);
        if (data) pe.resources.push_back({type, id, language, u32(data), u32(data + 4)});
      });
    });
  });
}

}  // namespace

const PeSection* PeFile::section_of(uint32_t rva) const {
  for (const auto& s : sections)
    if (rva >= s.rva && rva < s.rva + std::max(s.virtual_size, s.raw_size)) return &s;
  return nullptr;
}

const uint8_t* PeFile::at(uint32_t rva, uint32_t size) const {
  const PeSection* s = section_of(rva);
  if (!s || size > s->raw_size || rva - s->rva > s->raw_size - size) return nullptr;
  const uint64_t offset = uint64_t{s->raw_offset} + (rva - s->rva);
  if (offset + size > bytes.size()) return nullptr;
  return bytes.data() + offset;
}

const PeExport* PeFile::find_export(const std::string& name) const {
  for (const auto& e : exports)
    if (e.name == name) return &e;
  return nullptr;
}

const PeResource* PeFile::find_resource(uint32_t type, uint32_t id) const {
  for (const auto& r : resources)
    if (r.type == type && r.id == id) return &r;
  return nullptr;
}

PeFile read_pe(const std::string& path) {
  PeFile pe;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    pe.error = "cannot open " + path;
    return pe;
  }
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && pe.bytes.size() < (64u << 20);)
    pe.bytes.insert(pe.bytes.end(), chunk, chunk + n);
  std::fclose(f);

  const auto& b = pe.bytes;
  if (b.size() >= 2 && b.size() < 64 && b[0] == 'M' && b[1] == 'Z') {
    pe.error = path + " is cut short: " + std::to_string(b.size()) + " bytes";
    return pe;
  }
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') {
    pe.error = path + " is not a Windows executable (no MZ header)";
    return pe;
  }
  const uint32_t nt = u32(&b[60]);
  if (nt <= b.size() && b.size() - nt < 24 + 96 && nt + 4 <= b.size() && !std::memcmp(&b[nt], "PE\0\0", 4)) {
    pe.error = path + " is cut short: " + std::to_string(b.size()) + " bytes, within its headers";
    return pe;
  }
  if (nt > b.size() || b.size() - nt < 24 + 96 || std::memcmp(&b[nt], "PE\0\0", 4)) {
    pe.error = path + " is not a Windows executable (no PE header)";
    return pe;
  }
  const uint8_t* file_header = &b[nt + 4];
  pe.machine = u16(file_header);
  pe.time_stamps[0] = u32(file_header + 4);
  const uint16_t section_count = u16(file_header + 2);
  const uint16_t optional_size = u16(file_header + 16);
  pe.characteristics = u16(file_header + 18);
  const uint8_t* opt = file_header + 20;
  if (pe.machine != 0x14C || u16(opt) != 0x10B || optional_size < 96 + 16 * 8) {
    pe.error = path + " is not a 32-bit x86 Windows image";
    return pe;
  }
  pe.entry_point = u32(opt + 16);
  pe.image_base = u32(opt + 28);
  pe.os_major = u16(opt + 40), pe.os_minor = u16(opt + 42);
  pe.subsystem_major = u16(opt + 48), pe.subsystem_minor = u16(opt + 50);
  pe.size_of_image = u32(opt + 56);
  const uint8_t* dirs = opt + 96;
  for (int i = 0; i < 16; ++i) pe.directory_size[i] = u32(dirs + 8 * i + 4);
  const size_t sections_at = nt + 24 + optional_size;
  if (sections_at + 40ull * section_count > b.size()) {
    pe.error = path + " is cut short (section table)";
    return pe;
  }
  for (int i = 0; i < section_count; ++i) {
    const uint8_t* s = &b[sections_at + 40 * i];
    PeSection sec;
    sec.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
    sec.virtual_size = u32(s + 8), sec.rva = u32(s + 12);
    sec.raw_size = u32(s + 16), sec.raw_offset = u32(s + 20), sec.flags = u32(s + 36);
    pe.sections.push_back(sec);
    if (sec.raw_size && uint64_t(sec.raw_offset) + sec.raw_size > b.size()) {
      pe.error = path + " is cut short: section " + sec.name + " ends at byte " +
                 std::to_string(uint64_t(sec.raw_offset) + sec.raw_size) + ", the file at " +
                 std::to_string(b.size());
      return pe;
    }
  }
  read_exports(pe, u32(dirs), u32(dirs + 4));
  read_imports(pe, u32(dirs + 8), u32(dirs + 12));
  if (u32(dirs + 16)) read_resources(pe, u32(dirs + 16));
  pe.reloc_rva = u32(dirs + 40), pe.reloc_size = u32(dirs + 44);
  return pe;
}
