// The media source of a video clip that plays media.
#pragma once
#include <cstdint>

#include "Import/MediaSourceObject.h"
#include "Platform/kvoTickTime.h"

namespace TessAAFImport {


class VideoMediaSourceObject : public MediaSourceObject {
public:
    VideoMediaSourceObject(ProjectDocument& importer, const kvocore::UTF16String& mediaID,
                           const kvocore::UTF16String& streamID, int64_t durationTicks,
                           kvomediatypes::TickTime start, kvomediatypes::TickTime end);
};

} // namespace TessAAFImport
