// The sequence source of an audio clip that plays a nested sequence.
#pragma once
#include <cstdint>

#include "Import/SequenceSourceObject.h"

namespace TessAAFImport {


class AudioSequenceSourceObject : public SequenceSourceObject {
public:
    AudioSequenceSourceObject(ProjectDocument& importer, int64_t durationTicks, const kvocore::UTF16String& sequenceID,
                              const kvocore::UTF16String& trackGroupID);
};

} // namespace TessAAFImport
