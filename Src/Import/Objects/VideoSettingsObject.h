// The video settings of a sequence.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
}

namespace TessAAFImport {


class VideoSettingsObject : public ProjectObject {
public:
    VideoSettingsObject(ProjectDocument& importer, const TessAAF::Composition& composition);

    // Ticks per frame of the composition's rate, or of the importer's video rate when the
    // composition runs at an audio rate (above 99 units per second).
    static int64_t FrameTicks(const ProjectDocument& importer, const TessAAF::Composition& composition);

    int64_t GetFrameRate() const { return mFrameRate; }

private:
    int64_t mFrameRate = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mPixelAspectNumerator = 1;
    uint32_t mPixelAspectDenominator = 1;
};

} // namespace TessAAFImport
