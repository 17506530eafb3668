// The meter of an audio track chain.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class AudioMeterObject : public ProjectObject {
public:
    AudioMeterObject(ProjectDocument& importer, uint32_t channelType);
};

} // namespace TessAAFImport
