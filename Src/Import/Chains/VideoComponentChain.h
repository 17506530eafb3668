// The component chain of a video clip track item: opacity and motion, then imported filters.
#pragma once
#include <memory>

#include "Import/Chains/ComponentChain.h"
#include "Import/Chains/MotionFilterObject.h"
#include "Import/Chains/OpacityFilterObject.h"

namespace TessAAFImport {


class VideoComponentChain : public ComponentChain {
public:
    VideoComponentChain(ProjectDocument& importer, TessAAF::Layer& layer);
    ~VideoComponentChain() override;

private:
    std::unique_ptr<OpacityFilterObject> mOpacity;
    std::unique_ptr<MotionFilterObject> mMotion;
};

} // namespace TessAAFImport
