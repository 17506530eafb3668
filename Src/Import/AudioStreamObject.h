// The audio stream of a media.
#pragma once
#include <cstdint>

#include "Import/ProjectObject.h"

namespace TessAAF {
class Footage;
}

namespace TessAAFImport {


class AudioStreamObject : public ProjectObject {
public:
    AudioStreamObject(ProjectDocument& importer, const TessAAF::Footage& footage);

    uint32_t GetChannelType() const { return mChannelType; }

private:
    uint32_t mChannelType = 1;
};

} // namespace TessAAFImport
