// The sequence source of a video clip that plays a nested sequence.
#pragma once
#include <cstdint>

#include "Import/SequenceSourceObject.h"

namespace TessAAFImport {


class VideoSequenceSourceObject : public SequenceSourceObject {
public:
    VideoSequenceSourceObject(ProjectDocument& importer, int64_t durationTicks, const kvocore::UTF16String& sequenceID,
                              const kvocore::UTF16String& trackGroupID);
};

} // namespace TessAAFImport
