#include "Model/AAFLibrary.h"

#include "AAFStore/AAF.h"
#include "Core/UnloadSteps.h"

namespace AAF {
namespace {

// The AAF layer's own run-time loader: a counted load state.
class LayerLoader final : public AAFLibraryLoader {
public:
    int32_t Load() override { return aafstore::AAFLoad("AAFCOAPI.dll"); }
    int32_t Unload() override { return aafstore::AAFUnload(); }
    int32_t RegisterSharedPlugins() override
    {
        aafstore::IAAFPluginManager* manager = nullptr;
        const aafstore::AAFRESULT got = aafstore::AAFGetPluginManager(&manager);
        if (got < 0)
            return got;
        if (!manager)
            return aafstore::AAFRESULT_NULL_PARAM;
        const aafstore::AAFRESULT registered = manager->RegisterSharedPlugins();
        manager->Release();
        return registered < 0 ? registered : 0;
    }
    bool IsLoaded() const override { return aafstore::AAFLoadCount() > 0; }
};

// Never destroyed: the module's unload may still ask for it after static
// destruction has begun.
AAFLibraryLoader& DefaultLoader()
{
    static AAFLibraryLoader* loader = new LayerLoader;
    return *loader;
}

AAFLibraryLoader* gLoader = nullptr;

void UnloadAtModuleUnload()
{
    (void)UnloadAAFLibrary();
}

} // namespace

AAFLibraryLoader& GetAAFLibraryLoader()
{
    // Every load goes through a loader taken here, so the library goes with the module when a
    // conversion left it loaded.
    static const bool unloadAdded = (TessAAF::AddUnloadStep(&UnloadAtModuleUnload), true);
    (void)unloadAdded;
    return gLoader ? *gLoader : DefaultLoader();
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
