// The media source of an audio clip that plays media.
#pragma once
#include <cstdint>

#include "Import/MediaSourceObject.h"
#include "Platform/kvoTickTime.h"

namespace TessAAFImport {


class AudioMediaSourceObject : public MediaSourceObject {
public:
    AudioMediaSourceObject(ProjectDocument& importer, const kvocore::UTF16String& mediaID,
                           const kvocore::UTF16String& streamID, int64_t durationTicks,
                           kvomediatypes::TickTime start, kvomediatypes::TickTime end);
};

} // namespace TessAAFImport
