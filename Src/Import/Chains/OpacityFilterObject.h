// The intrinsic opacity filter of a video clip (component ID 1).
#pragma once
#include <memory>

#include "Import/Params/OpacityParamObject.h"

namespace TessAAFImport {


class OpacityFilterObject : public ProjectObject {
public:
    OpacityFilterObject(ProjectDocument& importer, TessAAF::Layer& layer);
    ~OpacityFilterObject();

private:
    std::unique_ptr<OpacityParamObject> mOpacity;
};

} // namespace TessAAFImport
