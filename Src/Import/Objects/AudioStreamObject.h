// The audio stream of a media.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Footage;
}

namespace TessAAFImport {


class AudioStreamObject : public ProjectObject {
public:
    // channels: the stream's channel count, or 0 for the footage's.
    AudioStreamObject(ProjectDocument& importer, const TessAAF::Footage& footage, uint32_t channels = 0);

    uint32_t GetChannelType() const { return mChannelType; }

private:
    uint32_t mChannelType = 1;
};

} // namespace TessAAFImport
