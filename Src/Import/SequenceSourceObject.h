// The sequence source of a clip that plays a nested sequence: the base writer of the video and
// audio sequence source objects.
#pragma once
#include <cstdint>

#include "Import/ProjectObject.h"

namespace TessAAFImport {

class SequenceSourceObject : public ProjectObject {
public:
    SequenceSourceObject(ProjectDocument& importer, XmlUtils::TextView elementName,
                         XmlUtils::TextView trackGroupElementName, XmlUtils::TextView classID,
                         XmlUtils::TextView version, int64_t originalDuration, const Text& sequenceID,
                         const Text& trackGroupID);
};

} // namespace TessAAFImport
