// The volume filter of an audio clip track item: Bypass and Level.
#pragma once
#include <memory>

#include "Import/Params/BypassParamObject.h"
#include "Import/Params/LevelParamObject.h"

namespace TessAAFImport {


class VolumeFilterObject : public ProjectObject {
public:
    VolumeFilterObject(ProjectDocument& importer, TessAAF::Layer& layer);

private:
    std::unique_ptr<BypassParamObject> mBypass;
    std::unique_ptr<LevelParamObject> mLevel;
};

} // namespace TessAAFImport
