// The pan processor of a stereo track: one Balance parameter.
#pragma once
#include <memory>

#include "Import/Params/BalanceParamObject.h"

namespace TessAAFImport {


class StereoToStereoPanProcessorObject : public ProjectObject {
public:
    explicit StereoToStereoPanProcessorObject(ProjectDocument& importer);

private:
    std::unique_ptr<BalanceParamObject> mBalance;
};

} // namespace TessAAFImport
