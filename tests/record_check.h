// Reading a module's records word by word, as the host does.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "tests/check.h"

inline uint32_t word_at(const void* base, size_t offset) {
  uint32_t w;
  std::memcpy(&w, static_cast<const char*>(base) + offset, 4);
  return w;
}

inline uint32_t addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Every 32-bit word of a record: the listed ones hold their values, all
// others (reserved words, fields left out) are zero.
struct Word {
  uint32_t offset, value;
};
inline void record_words(const char* name, const void* record, size_t size,
                         std::initializer_list<Word> words) {
  for (size_t off = 0; off < size; off += 4) {
    uint32_t want = 0;
    for (const Word& w : words)
      if (w.offset == off) want = w.value;
    const uint32_t got = word_at(record, off);
    expect(got == want, "%s word at %u: 0x%X, expected 0x%X", name, unsigned(off), got, want);
  }
}
