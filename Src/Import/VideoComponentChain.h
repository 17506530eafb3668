// The component chain of a video clip track item: opacity and motion, then imported filters.
#pragma once
#include <memory>

#include "Import/ComponentChain.h"
#include "Import/MotionFilterObject.h"
#include "Import/OpacityFilterObject.h"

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
