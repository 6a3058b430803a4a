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

// The module's entry point itself (there is no C runtime start-up code in
// front of it): Windows calls it on every load, unload and thread
// notification. The modules have nothing to set up, so it never refuses.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
