// The host module object: the loaded module's identity and path.
#pragma once
#include "Platform/kvoString.h"
#include <atomic>
#include <cstdint>

namespace KSL {

class Module {
public:
    // Makes the module object of the shared object that holds addressInModule (its path from
    // dladdr) with one reference in *out; returns 0, or a negative value with *out null.
    static int32_t Create(const void* addressInModule, Module** out);

    uint32_t AddRef();
    // Deletes the object when the last reference goes.
    uint32_t Release();
    const kvocore::UTF16String& GetPath() const { return mPath; }

    // Test hook: while set, Create hands out no object. The environment variable
    // TESS_WITHHOLD_MODULE_OBJECT=1 sets it for a whole process.
    static void SetWithholdForTesting(bool withhold);
    static bool IsWithheldForTesting();

private:
    explicit Module(kvocore::UTF16String path) : mPath(std::move(path)) {}
    ~Module() = default;
    std::atomic<uint32_t> mRefs{1};
    kvocore::UTF16String mPath;
};

} // namespace KSL
