// The AAF layer's run-time loader as the model sees it: load, unload and plug-in
// registration behind one small interface. By default it is the layer's counted
// loader (aafstore::AAFLoad, AAFUnload, AAFGetPluginManager); tests may install
// another with SetAAFLibraryLoader.
#pragma once
#include <cstdint>

namespace AAF {

class AAFLibraryLoader {
public:
    virtual ~AAFLibraryLoader() = default;
    // Loads the AAF library under its default name; 0 or a negative 32-bit result.
    virtual int32_t Load() = 0;
    // Unloads it again; 0 or a negative result.
    virtual int32_t Unload() = 0;
    // Gets the plug-in manager, has it register the shared plug-ins, releases it;
    // 0 or the failing result.
    virtual int32_t RegisterSharedPlugins() = 0;
    // True while the library is loaded.
    virtual bool IsLoaded() const = 0;
};

// The loader in use; never null (the layer's when none was installed); safe to
// call during module unload.
AAFLibraryLoader& GetAAFLibraryLoader();
// Installs a loader (not owned; it must outlive its use). Null restores the default.
void SetAAFLibraryLoader(AAFLibraryLoader* loader);

} // namespace AAF

// Loads the AAF library through the loader; returns the loader's result.
int32_t LoadAAFLibrary();
// Unloads it when it is loaded (module unload); returns the loader's result or 0.
int32_t UnloadAAFLibrary();
