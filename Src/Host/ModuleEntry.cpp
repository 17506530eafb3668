// The module's one exported function and its load and unload.
#include "Host/ConverterDrivers.h"
#include "Host/ModuleEntry.h"
#include "Host/ModuleGlobals.h"

extern "C" __attribute__((visibility("default"))) int xProjectConverterEntry(int selector, void* record)
{
    return TessAAF::ProjectConverterEntry(selector, record);
}

namespace {

// Load: the host module object from the module's own address. Unload: released in reverse order.
__attribute__((constructor)) void ModuleAttach()
{
    TessAAF::ModuleLoad();
}

__attribute__((destructor)) void ModuleDetach()
{
    TessAAF::ModuleUnload();
}

} // namespace
