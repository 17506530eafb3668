#include "Model/AAFLibrary.h"

namespace AAF {
namespace {

// Stands in until the AAF layer installs its loader: a counted load state whose
// calls all succeed.
class CountedLoader final : public AAFLibraryLoader {
public:
    int32_t Load() override { ++mCount; return 0; }
    int32_t Unload() override { if (mCount > 0) --mCount; return 0; }
    int32_t RegisterSharedPlugins() override { return 0; }
    bool IsLoaded() const override { return mCount > 0; }

private:
    int mCount = 0;
};

CountedLoader gStandIn;
AAFLibraryLoader* gLoader = nullptr;

} // namespace

AAFLibraryLoader& GetAAFLibraryLoader()
{
    return gLoader ? *gLoader : gStandIn;
}

void SetAAFLibraryLoader(AAFLibraryLoader* loader)
{
    gLoader = loader;
}

} // namespace AAF

int32_t LoadAAFLibrary()
{
    return AAF::GetAAFLibraryLoader().Load();
}

int32_t UnloadAAFLibrary()
{
    auto& loader = AAF::GetAAFLibraryLoader();
    return loader.IsLoaded() ? loader.Unload() : 0;
}
