// USER32, GDI32 and ole32 are not in the bench's import table: the first
// process only reads the command line, prints and watches its worker, and
// a Windows process that loads them takes about half as long again to
// start (under an emulated Wine, 0.6 s where KERNEL32 alone takes 0.36 s).
// The worker loads them as it starts (load_late_imports); so would any
// call before that, by its own first call.
//
// How: code that calls an imported routine calls through the pointer the
// linker names __imp__NAME@BYTES. That pointer is defined here, so the
// linker takes no import library's; it first holds a stub that loads the
// three DLLs, fills every pointer, and goes on into the routine it was
// called for. Only the bench's executable is linked with this file. A
// routine of these DLLs that the bench starts calling needs a row here:
// without one, the linker takes its import library's pointer, and the DLL
// is back in the import table (tests/bench_imports.cmake says so).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

// DLL, routine, bytes of arguments (the stdcall decoration; none for a
// cdecl routine)
#define LATE_IMPORTS(X)                  \
  X(user32, AdjustWindowRect, @12)       \
  X(user32, BeginPaint, @8)              \
  X(user32, CreateWindowExA, @48)        \
  X(user32, DefWindowProcA, @16)         \
  X(user32, DestroyWindow, @4)           \
  X(user32, DispatchMessageA, @4)        \
  X(user32, DrawTextA, @20)              \
  X(user32, EndPaint, @8)                \
  X(user32, FillRect, @12)               \
  X(user32, GetClientRect, @8)           \
  X(user32, GetDC, @4)                   \
  X(user32, GetGuiResources, @8)         \
  X(user32, GetMessageA, @16)            \
  X(user32, InvalidateRect, @12)         \
  X(user32, LoadCursorA, @8)             \
  X(user32, PostQuitMessage, @4)         \
  X(user32, RegisterClassA, @4)          \
  X(user32, ReleaseDC, @8)               \
  X(user32, SetTimer, @16)               \
  X(user32, SetWindowPos, @28)           \
  X(user32, SetWindowTextA, @8)          \
  X(user32, ShowWindow, @8)              \
  X(user32, SystemParametersInfoA, @16)  \
  X(user32, TranslateMessage, @4)        \
  X(gdi32, CreateCompatibleDC, @4)       \
  X(gdi32, CreateDIBSection, @24)        \
  X(gdi32, CreateFontA, @56)             \
  X(gdi32, DeleteDC, @4)                 \
  X(gdi32, DeleteObject, @4)             \
  X(gdi32, GdiFlush, @0)                 \
  X(gdi32, GetObjectType, @4)            \
  X(gdi32, GetStockObject, @4)           \
  X(gdi32, GetTextExtentPoint32A, @16)   \
  X(gdi32, SelectObject, @8)             \
  X(gdi32, SetBkMode, @8)                \
  X(gdi32, SetStretchBltMode, @8)        \
  X(gdi32, SetTextColor, @8)             \
  X(gdi32, StretchDIBits, @52)           \
  X(ole32, CoCreateInstance, @20)        \
  X(ole32, CoInitializeEx, @8)

extern "C" void load_late_imports();

// Each stub: load (eax, ecx and edx are free at a call of these routines:
// their arguments are on the stack), then on into the routine, with the
// caller's return address and arguments as they were.
#define STUB(dll, name, bytes)                  \
  asm(".text\n"                                 \
      ".p2align 4\n"                            \
      "_late_stub_" #name ":\n"                 \
      "  call _load_late_imports\n"             \
      "  jmp *__imp__" #name #bytes "\n");      \
  extern "C" void late_stub_##name();           \
  extern "C" void* late_##name asm("__imp__" #name #bytes);
LATE_IMPORTS(STUB)

#define POINTER(dll, name, bytes) void* late_##name = reinterpret_cast<void*>(late_stub_##name);
LATE_IMPORTS(POINTER)

namespace {

struct LateImport {
  const char* dll;
  const char* name;
  void** pointer;
};
#define ROW(dll, name, bytes) {#dll ".dll", #name, &late_##name},
const LateImport kLateImports[] = {LATE_IMPORTS(ROW)};

}  // namespace

extern "C" void load_late_imports() {
  // As Windows loads a DLL it imports: under the default x87 control word,
  // whatever state the caller's sums have left.
  unsigned short control;
  const unsigned short masked = 0x027F;
  asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(control) : "m"(masked));
  for (const LateImport& f : kLateImports) {
    const HMODULE dll = LoadLibraryA(f.dll);
    const FARPROC routine = dll ? GetProcAddress(dll, f.name) : nullptr;
    if (!routine) {
      std::fprintf(stderr, "error: this Windows's %s has no %s, which the bench draws with (error %lu)\n", f.dll,
                   f.name, GetLastError());
      std::exit(2);
    }
    *f.pointer = reinterpret_cast<void*>(routine);
  }
  asm volatile("fldcw %0" : : "m"(control));
}
