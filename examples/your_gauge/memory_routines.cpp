// What the compiler may call on its own in a module with no C runtime: a
// large record copied or cleared becomes a call to memcpy or memset, and
// the link then fails with "undefined reference to `memset'". Plain byte
// loops, which the compiler must not turn back into calls to themselves.
#include <cstddef>

#define NO_CALLS [[gnu::optimize("no-tree-loop-distribute-patterns")]]

extern "C" {

NO_CALLS void* memset(void* to, int value, std::size_t size) {
  unsigned char* p = static_cast<unsigned char*>(to);
  while (size--) *p++ = static_cast<unsigned char>(value);
  return to;
}

NO_CALLS void* memcpy(void* to, const void* from, std::size_t size) {
  unsigned char* p = static_cast<unsigned char*>(to);
  const unsigned char* q = static_cast<const unsigned char*>(from);
  while (size--) *p++ = *q++;
  return to;
}

NO_CALLS void* memmove(void* to, const void* from, std::size_t size) {
  unsigned char* p = static_cast<unsigned char*>(to);
  const unsigned char* q = static_cast<const unsigned char*>(from);
  if (p < q)
    while (size--) *p++ = *q++;
  else
    while (size--) p[size] = q[size];
  return to;
}

NO_CALLS int memcmp(const void* a, const void* b, std::size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (; size--; ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

}  // extern "C"
