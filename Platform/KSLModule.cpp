/*
 * Creates the reference-counted object that carries a loaded module's path, found by asking dladdr
 * which shared object contains a given address. Create hands out the first reference, and the
 * Release that drops the last one deletes the object. The withhold flag is consulted before any
 * lookup.
 */
#include "Platform/KSLModule.h"
#include "Platform/KSLException.h"
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>

namespace KSL {

namespace {
std::atomic<int> gWithhold{-1}; // -1: not decided yet, then from the environment
}

void Module::SetWithholdForTesting(bool withhold)
{
    gWithhold.store(withhold ? 1 : 0);
}

bool Module::IsWithheldForTesting()
{
    int w = gWithhold.load();
    if (w < 0) {
        // The environment is read only while the flag is undecided, so a value set through
        // SetWithholdForTesting takes precedence over it.
        const char* env = std::getenv("TESS_WITHHOLD_MODULE_OBJECT");
        w = env && std::strcmp(env, "1") == 0 ? 1 : 0;
        gWithhold.store(w);
    }
    return w == 1;
}

int32_t Module::Create(const void* addressInModule, Module** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (IsWithheldForTesting())
        return -1;
    Dl_info info{};
    if (!addressInModule || ::dladdr(addressInModule, &info) == 0 || !info.dli_fname)
        return -1;
    *out = new (std::nothrow) Module(kvocore::utility::UTF8ToUTF16(info.dli_fname));
    return *out ? 0 : -1;
}

uint32_t Module::AddRef()
{
    return mRefs.fetch_add(1) + 1;
}

uint32_t Module::Release()
{
    uint32_t before = mRefs.fetch_sub(1);
    if (before == 1)
        delete this;
    return before - 1;
}

void* Allocator::Allocate(std::size_t size)
{
    // malloc(0) may return null, which would look like a failed allocation.
    return std::malloc(size ? size : 1);
}

void Allocator::Dispose(void* p)
{
    std::free(p);
}

} // namespace KSL
