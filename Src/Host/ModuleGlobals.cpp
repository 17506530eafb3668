#include "Host/ModuleGlobals.h"
#include "Core/UnloadSteps.h"
#include <atomic>

namespace TessAAF {

namespace {
std::atomic<KSL::Module*> gModule{nullptr};
}

KSL::Module* HostModule()
{
    return gModule.load();
}

void ModuleLoad()
{
    KSL::Module* module = nullptr;
    if (KSL::Module::Create(reinterpret_cast<const void*>(&ModuleLoad), &module) != 0)
        module = nullptr;
    if (KSL::Module* old = gModule.exchange(module))
        old->Release();
}

void ModuleUnload()
{
    if (KSL::Module* module = gModule.exchange(nullptr))
        module->Release();
    // What the lower layers hold process-wide (the AAF library when a conversion left it loaded).
    RunUnloadSteps();
}

} // namespace TessAAF
