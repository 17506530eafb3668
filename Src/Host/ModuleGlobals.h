// The module's load-time state: the host module object.
#pragma once
#include "Platform/KSLModule.h"

namespace TessAAF {

// The host module object made at load, or null when the host did not give one.
KSL::Module* HostModule();
// Load and unload steps (run by the library's constructor and destructor; tests call them to
// reload under a test hook).
void ModuleLoad();
void ModuleUnload();

} // namespace TessAAF
