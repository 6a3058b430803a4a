// The bench's late imports: a first call through an import pointer, before
// anything has loaded GDI32 in this process, reaches the routine, leaves
// every pointer filled with the routine Windows exports, and gives the
// caller its x87 control word back as it was.
#include <windows.h>

#include <cstdio>

extern "C" void* gdi_pointer asm("__imp__GetStockObject@4");
extern "C" void* user_pointer asm("__imp__GetGuiResources@8");
extern "C" void* ole_pointer asm("__imp__CoInitializeEx@8");

namespace {

int failed = 0;
void expect(bool ok, const char* what) {
  if (!ok) ++failed;
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
}

unsigned short control_word() {
  unsigned short control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

}  // namespace

int main() {
  // No import pulls these in: the test program imports KERNEL32 and msvcrt alone.
  expect(GetModuleHandleA("gdi32.dll") == nullptr, "GDI32 is not loaded before the first call");
  const void* stub = gdi_pointer;
  const unsigned short single_precision = 0x007F;  // every exception masked, 24-bit sums
  asm volatile("fldcw %0" : : "m"(single_precision));
  const HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
  const unsigned short after = control_word();
  const unsigned short standard = 0x027F;
  asm volatile("fldcw %0" : : "m"(standard));
  expect(after == single_precision, "the caller's control word is as it was after the first call");
  expect(brush != nullptr && GetObjectType(brush) == OBJ_BRUSH, "the first call returned the white brush");
  const HMODULE gdi = GetModuleHandleA("gdi32.dll");
  const HMODULE user = GetModuleHandleA("user32.dll");
  const HMODULE ole = GetModuleHandleA("ole32.dll");
  expect(gdi_pointer != stub && gdi_pointer == reinterpret_cast<void*>(GetProcAddress(gdi, "GetStockObject")),
         "GetStockObject's pointer holds GDI32's routine");
  expect(user && user_pointer == reinterpret_cast<void*>(GetProcAddress(user, "GetGuiResources")),
         "GetGuiResources's pointer holds USER32's routine");
  expect(ole && ole_pointer == reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")),
         "CoInitializeEx's pointer holds ole32's routine");
  expect(GetStockObject(BLACK_BRUSH) != nullptr, "a second call goes straight to the routine");
  std::printf("%d failed\n", failed);
  return failed ? 1 : 0;
}
