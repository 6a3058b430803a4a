// The parts of a gauge module that do not depend on the gauge.
#include "frame/module.h"

#include <windows.h>

extern "C" {

// The host writes the address of its service table into .services.
constinit struct ImportTable ImportTable = {
    .services_id = ServicesEntryId,
    .services = nullptr,
    .end_id = 0,
    .end_pointer = nullptr,
};

// Called through the C runtime's start-up code on every load, unload and
// thread notification; the modules have nothing to set up, so never refuse.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
