// The built module file is what the host and every Windows from 95 on load:
// a relocatable PE32 i386 DLL, named in its export directory, exporting
// exactly the two data records, importing exactly the functions given (no
// C runtime, no TLS, no unwind tables, its own entry routine), with exactly
// the resources the gauge declares.
//
//   pe_test MODULE IMPORTS LANGUAGE ID:WIDTH:HEIGHT... [version]
//   IMPORTS: "dll!function,dll!function" in lower case, or "none"
#include <algorithm>
#include <cstring>
#include <string>

#include "bench/core/pe.h"
#include "tests/check.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::printf("usage: pe_test MODULE IMPORTS LANGUAGE ID:WIDTH:HEIGHT... [version]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string file_name = path.substr(path.find_last_of("/\\") + 1);
  const std::string want_imports = std::strcmp(argv[2], "none") == 0 ? "" : argv[2];
  const uint32_t language = static_cast<uint32_t>(std::atoi(argv[3]));
  const PeFile pe = read_pe(path);
  if (!expect(pe.error.empty(), "%s reads as a PE32 i386 image: %s", path.c_str(), pe.error.c_str()))
    return finish();

  expect(pe.machine == 0x14C && pe.is_dll(), "a 32-bit x86 DLL");
  expect(pe.export_name == file_name, "the export directory names the module \"%s\" (has \"%s\")",
         file_name.c_str(), pe.export_name.c_str());
  // No build time anywhere: two builds of one commit are the same bytes.
  expect(pe.time_stamps[0] == 0 && pe.time_stamps[1] == 0 && pe.time_stamps[2] == 0,
         "no build time in the file header, export or resource directory (%08X %08X %08X)",
         pe.time_stamps[0], pe.time_stamps[1], pe.time_stamps[2]);
  expect(pe.reloc_size > 0, "base relocations are present, so it loads at any address");
  expect(pe.os_major == 4 && pe.os_minor == 0, "operating system version 4.0 (has %u.%u)",
         pe.os_major, pe.os_minor);
  expect(pe.subsystem_major == 4 && pe.subsystem_minor == 0, "subsystem version 4.0 (has %u.%u)",
         pe.subsystem_major, pe.subsystem_minor);

  expect(pe.exports.size() == 2, "exactly two exports (has %u)", unsigned(pe.exports.size()));
  for (auto [name, ordinal] : {std::pair{"ImportTable", 1u}, std::pair{"Linkage", 2u}}) {
    const PeExport* e = pe.find_export(name);
    const PeSection* s = e ? pe.section_of(e->rva) : nullptr;
    expect(e && e->ordinal == ordinal, "%s is exported by name at ordinal %u", name, ordinal);
    expect(s && s->writable() && !s->executable(), "%s lies in writable data, not code", name);
  }

  std::string imports;
  for (const PeImport& imp : pe.imports)
    for (const std::string& f : imp.functions)
      imports.append(imports.empty() ? "" : ",").append(lower(imp.dll)).append("!").append(f);
  expect(imports == want_imports, "imports exactly \"%s\" (has \"%s\")", want_imports.c_str(),
         imports.c_str());
  expect(pe.directory_size[9] == 0, "no TLS directory");
  expect(pe.directory_size[3] == 0, "no exception directory");
  for (const PeSection& s : pe.sections)
    expect(s.name != ".tls" && s.name != ".CRT" && s.name != ".eh_fram" && s.name != ".pdata" &&
               s.name != ".xdata",
           "no C runtime or unwind section (has %s)", s.name.c_str());
  const PeSection* entry = pe.section_of(pe.entry_point);
  expect(pe.entry_point && entry && entry->executable(), "the entry point lies in the code");

  // Resources: exactly the bitmaps given, in one language, and a version
  // resource only where asked for.
  bool want_version = std::strcmp(argv[argc - 1], "version") == 0;
  size_t bitmaps = 0;
  for (int i = 4; i < argc - (want_version ? 1 : 0); ++i) {
    unsigned id = 0, w = 0, h = 0;
    std::sscanf(argv[i], "%u:%u:%u", &id, &w, &h);
    ++bitmaps;
    const PeResource* r = pe.find_resource(2, id);
    const uint8_t* info = r ? pe.at(r->rva, 40) : nullptr;
    if (!expect(info, "bitmap %u is present", id)) continue;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression, used;
    std::memcpy(&width, info + 4, 4), std::memcpy(&height, info + 8, 4);
    std::memcpy(&bits, info + 14, 2), std::memcpy(&compression, info + 16, 4);
    std::memcpy(&used, info + 32, 4);
    expect(r->language == language, "bitmap %u has language %u (has %u)", id, language, r->language);
    expect(width == int32_t(w) && height == int32_t(h), "bitmap %u is %u x %u, bottom-up", id, w, h);
    expect(bits == 8 && compression == 0 && (used == 0 || used == 256),
           "bitmap %u is 8-bit, uncompressed, with a 256-entry palette", id);
    expect(r->size == 40 + 1024 + ((w + 3) & ~3u) * h, "bitmap %u holds exactly its pixels", id);
  }
  size_t versions = 0;
  for (const PeResource& r : pe.resources) {
    versions += r.type == 16;
    expect((r.type == 2) || (r.type == 16 && want_version),
           "no resource beyond the gauge's own (found type %u id %u)", r.type, r.id);
  }
  expect(pe.resources.size() == bitmaps + (want_version ? 1 : 0), "exactly %u resources (has %u)",
         unsigned(bitmaps + want_version), unsigned(pe.resources.size()));
  expect(versions == (want_version ? 1u : 0u), "%s version resource", want_version ? "one" : "no");
  return finish();
}
