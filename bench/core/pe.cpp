// The headers are read as the Windows records they are (IMAGE_* from
// windows.h), each copied out of the file only when the file holds all of
// it.
#include "bench/core/pe.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// A record at a file offset, copied out; false when the file is shorter.
template <class T>
bool read_at(const std::vector<uint8_t>& bytes, uint64_t offset, T& out) {
  // The offset test comes first so that bytes.size() - offset cannot wrap. For example, a 100-byte
  // file and a 4-byte record at offset 98 leave 2 bytes, which is less than 4, so the read fails.
  if (offset > bytes.size() || bytes.size() - offset < sizeof out) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof out);
  return true;
}

// Reads a NUL-terminated name one byte at a time through at(). It stops at the terminator, at the
// end of the section's file bytes, or at 256 characters. A name that runs out of the file comes
// back cut off rather than failing.
std::string c_string(const PeFile& pe, uint32_t rva) {
  std::string s;
  for (const uint8_t* p; (p = pe.at(rva, 1)) && *p && s.size() < 256; ++rva) s += char(*p);
  return s;
}

// Stores the directory's time stamp and name, then adds one PeExport for each nonzero address slot
// i, with ordinal Base + i. The name-ordinal table holds indices into the address table, not
// biased ordinals, so each slot's name is found by comparing every name's ordinal with i.
void read_exports(PeFile& pe, const IMAGE_DATA_DIRECTORY& d) {
  IMAGE_EXPORT_DIRECTORY dir;
  if (!d.Size || !pe.read(d.VirtualAddress, dir)) return;
  pe.time_stamps[1] = dir.TimeDateStamp;
  pe.export_name = c_string(pe, dir.Name);
  const uint32_t functions = dir.NumberOfFunctions, names = dir.NumberOfNames;
  // Each table is fetched whole through at(), so the per-entry memcpy calls below stay inside
  // bytes that are known to be in the file.
  const uint8_t* addresses = pe.at(dir.AddressOfFunctions, functions * 4);
  const uint8_t* name_rvas = pe.at(dir.AddressOfNames, names * 4);
  const uint8_t* ordinals = pe.at(dir.AddressOfNameOrdinals, names * 2);
  if (!addresses || functions > 4096 || (names && (!name_rvas || !ordinals))) return;
  for (uint32_t i = 0; i < functions; ++i) {
    PeExport e{dir.Base + i, "", 0};
    std::memcpy(&e.rva, addresses + 4 * i, 4);
    // A zero address is an unused slot in the ordinal range, and it gets no entry.
    if (!e.rva) continue;
    for (uint32_t n = 0; n < names && n < 4096; ++n) {
      uint16_t ordinal;
      uint32_t name;
      std::memcpy(&ordinal, ordinals + 2 * n, 2);
      std::memcpy(&name, name_rvas + 4 * n, 4);
      // The scan does not stop at the first match, so if several names point at one slot, the last
      // of them is kept.
      if (ordinal == i) e.name = c_string(pe, name);
    }
    pe.exports.push_back(e);
  }
}

// Walks the descriptors that fit inside the directory. The walk stops at the all-zero terminator
// (no Name) or at a descriptor the file does not hold.
void read_imports(PeFile& pe, const IMAGE_DATA_DIRECTORY& d) {
  const uint32_t size = sizeof(IMAGE_IMPORT_DESCRIPTOR);
  for (uint32_t at = d.VirtualAddress; d.Size && at + size <= d.VirtualAddress + d.Size; at += size) {
    IMAGE_IMPORT_DESCRIPTOR desc;
    if (!pe.read(at, desc) || !desc.Name) break;
    PeImport imp{c_string(pe, desc.Name), {}, desc.FirstThunk};
    // The names, from the lookup table (or the address table, as the file
    // has it before the loader fills it).
    uint32_t thunk = desc.OriginalFirstThunk ? desc.OriginalFirstThunk : desc.FirstThunk;
    // Each walk ends at a zero thunk, an unreadable thunk, or 4096 names. A thunk with the high
    // bit set imports by ordinal, so 0x80000005 becomes "#5". Otherwise AddressOfData is the RVA
    // of an IMAGE_IMPORT_BY_NAME, whose name follows its 2-byte hint.
    for (IMAGE_THUNK_DATA32 t; pe.read(thunk, t) && t.u1.AddressOfData && imp.functions.size() < 4096;
         thunk += sizeof t)
      imp.functions.push_back(IMAGE_SNAP_BY_ORDINAL32(t.u1.Ordinal)
                                  ? "#" + std::to_string(IMAGE_ORDINAL32(t.u1.Ordinal))
                                  : c_string(pe, t.u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
    pe.imports.push_back(imp);
  }
}

// Type / id / language, three levels of the resource directory.
void read_resources(PeFile& pe, uint32_t root) {
  // Every offset inside the resource tree is relative to `root`, the RVA of the top directory.
  IMAGE_RESOURCE_DIRECTORY top;
  if (pe.read(root, top)) pe.time_stamps[2] = top.TimeDateStamp;
  // Reads the directory at root + dir_offset and hands each of its entries (named ones first, at
  // most 1024) to `each`. The entries sit right after the directory header.
  auto entries = [&](uint32_t dir_offset, auto&& each) {
    IMAGE_RESOURCE_DIRECTORY dir;
    if (!pe.read(root + dir_offset, dir)) return;
    const uint32_t count = dir.NumberOfNamedEntries + dir.NumberOfIdEntries;
    for (uint32_t i = 0; i < count && i < 1024; ++i) {
      IMAGE_RESOURCE_DIRECTORY_ENTRY e;
      if (!pe.read(root + dir_offset + sizeof dir + sizeof e * i, e)) return;
      // A string-named entry has the name flag set in its Name field. Its number is reported as
      // 0xFFFFFFFF, so find_resource never matches it by id.
      each(e.Name & IMAGE_RESOURCE_NAME_IS_STRING ? 0xFFFFFFFFu : uint32_t(e.Name), uint32_t(e.OffsetToData));
    }
  };
  // The directory flag in OffsetToData marks a subdirectory, and masking it off leaves its offset
  // from root. A non-directory entry at the type or id level is skipped. At the language level,
  // the entry points to an IMAGE_RESOURCE_DATA_ENTRY, whose OffsetToData is an RVA.
  constexpr uint32_t kDirectory = IMAGE_RESOURCE_DATA_IS_DIRECTORY;
  entries(0, [&](uint32_t type, uint32_t t1) {
    if (!(t1 & kDirectory)) return;
    entries(t1 & ~kDirectory, [&](uint32_t id, uint32_t t2) {
      if (!(t2 & kDirectory)) return;
      entries(t2 & ~kDirectory, [&](uint32_t language, uint32_t t3) {
        IMAGE_RESOURCE_DATA_ENTRY data;
        if (pe.read(root + (t3 & ~kDirectory), data))
          pe.resources.push_back({type, id, language, data.OffsetToData, data.Size});
      });
    });
  });
}

}  // namespace

// Finds the first section in table order that covers the RVA. A section's extent is the larger of
// its virtual and raw sizes, so a tail that exists only in the file is found too.
const PeSection* PeFile::section_of(uint32_t rva) const {
  for (const auto& s : sections)
    if (rva >= s.rva && rva < s.rva + std::max(s.virtual_size, s.raw_size)) return &s;
  return nullptr;
}

const uint8_t* PeFile::at(uint32_t rva, uint32_t size) const {
  const PeSection* s = section_of(rva);
  // Both tests are written so that neither can wrap. With raw_size 0x200, an RVA 0x1FE into the
  // section and size 4: 0x1FE > 0x1FC, so the result is null. An address in the zero-filled part
  // beyond raw_size also gives null, because the file holds no bytes there.
  if (!s || size > s->raw_size || rva - s->rva > s->raw_size - size) return nullptr;
  // Computed in 64 bits so that a raw_offset near 4 GB cannot wrap into a small offset.
  const uint64_t offset = uint64_t{s->raw_offset} + (rva - s->rva);
  if (offset + size > bytes.size()) return nullptr;
  return bytes.data() + offset;
}

const PeExport* PeFile::find_export(const std::string& name) const {
  for (const auto& e : exports)
    if (e.name == name) return &e;
  return nullptr;
}

// The language is not compared, so the first language listed for a type and id is returned.
const PeResource* PeFile::find_resource(uint32_t type, uint32_t id) const {
  for (const auto& r : resources)
    if (r.type == type && r.id == id) return &r;
  return nullptr;
}

// Fills a PeFile one check at a time and returns at the first failure with `error` set.
// `cut_short` separates a file that ends early from one that is not a suitable image.
PeFile read_pe(const std::string& path) {
  PeFile pe;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    pe.error = path + " is a folder, not a module file";
    return pe;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    pe.error = "cannot open " + path;
    return pe;
  }
  uint8_t chunk[65536];
  // The size is checked after each read, so reading stops once 64 MiB is held, and the chunk just
  // read past that is dropped.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && pe.bytes.size() < (64u << 20);)
    pe.bytes.insert(pe.bytes.end(), chunk, chunk + n);
  std::fclose(f);

  const auto& b = pe.bytes;
  if (b.empty()) {
    pe.cut_short = true;
    pe.error = path + " is empty (0 bytes)";
    return pe;
  }
  IMAGE_DOS_HEADER dos;
  // A file that does not start with MZ is reported as not an executable, whatever its length. A
  // file that starts with MZ but is shorter than the DOS header is reported as cut short.
  const bool mz = b.size() >= 2 && b[0] == 'M' && b[1] == 'Z';
  if (mz && !read_at(b, 0, dos)) {
    pe.cut_short = true;
    pe.error = path + " is cut short: " + std::to_string(b.size()) + " bytes";
    return pe;
  }
  if (!mz || dos.e_magic != IMAGE_DOS_SIGNATURE) {
    pe.error = path + " is not a Windows executable (no MZ header)";
    return pe;
  }
  // The signature and file header, then the optional header up to its
  // data directories, must be in the file.
  const uint32_t nt = uint32_t(dos.e_lfanew);
  constexpr size_t kHeaders = offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                              offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
  DWORD signature = 0;
  const bool pe_signature = read_at(b, nt, signature) && signature == IMAGE_NT_SIGNATURE;
  // read_at succeeded here, so nt is at most size - 4, and b.size() - nt cannot wrap.
  if (pe_signature && b.size() - nt < kHeaders) {
    pe.cut_short = true;
    pe.error = path + " is cut short: " + std::to_string(b.size()) + " bytes, within its headers";
    return pe;
  }
  if (!pe_signature || nt > b.size() || b.size() - nt < kHeaders) {
    pe.error = path + " is not a Windows executable (no PE header)";
    return pe;
  }
  IMAGE_FILE_HEADER file_header;
  // kHeaders already covers the file header, so this read cannot fail.
  read_at(b, nt + offsetof(IMAGE_NT_HEADERS32, FileHeader), file_header);
  IMAGE_OPTIONAL_HEADER32 opt = {};
  const uint64_t opt_at = nt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader);
  // Copies as much of the optional header as the file holds and leaves the rest zero. A truncated
  // file is therefore first checked for machine and magic, and the truncation is reported at the
  // section-table check.
  const size_t opt_size = std::min<size_t>(sizeof opt, b.size() - opt_at);
  std::memcpy(&opt, b.data() + opt_at, opt_size);
  pe.machine = file_header.Machine;
  pe.time_stamps[0] = file_header.TimeDateStamp;
  pe.characteristics = file_header.Characteristics;
  if (pe.machine != IMAGE_FILE_MACHINE_I386 || opt.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
      file_header.SizeOfOptionalHeader < sizeof(IMAGE_OPTIONAL_HEADER32)) {
    pe.error = path + " is not a 32-bit x86 Windows image";
    return pe;
  }
  // (A file that ends inside the optional header ends before its sections.)
  pe.entry_point = opt.AddressOfEntryPoint;
  pe.image_base = opt.ImageBase;
  pe.os_major = opt.MajorOperatingSystemVersion, pe.os_minor = opt.MinorOperatingSystemVersion;
  pe.subsystem_major = opt.MajorSubsystemVersion, pe.subsystem_minor = opt.MinorSubsystemVersion;
  pe.size_of_image = opt.SizeOfImage;
  for (int i = 0; i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i) pe.directory_size[i] = opt.DataDirectory[i].Size;
  // The section table follows the optional header at the size the header declares, not at sizeof
  // opt.
  const uint64_t sections_at = opt_at + file_header.SizeOfOptionalHeader;
  const uint16_t section_count = file_header.NumberOfSections;
  if (opt_size < sizeof opt || sections_at + sizeof(IMAGE_SECTION_HEADER) * uint64_t(section_count) > b.size()) {
    pe.cut_short = true;
    pe.error = path + " is cut short (section table)";
    return pe;
  }
  for (int i = 0; i < section_count; ++i) {
    IMAGE_SECTION_HEADER s;
    read_at(b, sections_at + sizeof s * i, s);
    PeSection sec;
    // A section name fills 8 bytes with no terminator when it is 8 characters long, so strnlen
    // bounds it.
    sec.name.assign(reinterpret_cast<const char*>(s.Name), strnlen(reinterpret_cast<const char*>(s.Name), 8));
    sec.virtual_size = s.Misc.VirtualSize, sec.rva = s.VirtualAddress;
    sec.raw_size = s.SizeOfRawData, sec.raw_offset = s.PointerToRawData, sec.flags = s.Characteristics;
    // The section is added before its extent is checked, so the section that runs past the end
    // stays listed.
    pe.sections.push_back(sec);
    if (sec.raw_size && uint64_t(sec.raw_offset) + sec.raw_size > b.size()) {
      pe.cut_short = true;
      pe.error = path + " is cut short: section " + sec.name + " ends at byte " +
                 std::to_string(uint64_t(sec.raw_offset) + sec.raw_size) + ", the file at " +
                 std::to_string(b.size());
      return pe;
    }
  }
  // These readers use at(), which depends on the section list, so they run only after every
  // section has passed its check.
  read_exports(pe, opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT]);
  read_imports(pe, opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT]);
  const IMAGE_DATA_DIRECTORY& resources = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  if (resources.VirtualAddress) read_resources(pe, resources.VirtualAddress);
  const IMAGE_DATA_DIRECTORY& relocations = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  pe.reloc_rva = relocations.VirtualAddress, pe.reloc_size = relocations.Size;
  return pe;
}
