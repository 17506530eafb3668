// The media source of a clip that plays media: the base writer of the video and audio media
// source objects (the caller gives element name, ClassID, Version and the stream's element name).
#pragma once
#include <cstdint>

#include "Import/ProjectObject.h"

namespace TessAAFImport {

class MediaSourceObject : public ProjectObject {
public:
    MediaSourceObject(ProjectDocument& importer, XmlUtils::TextView elementName, XmlUtils::TextView classID,
                      XmlUtils::TextView version, XmlUtils::TextView streamElementName, const Text& mediaID,
                      const Text& streamID, int64_t originalDuration, int64_t startBoundary, int64_t endBoundary);
};

} // namespace TessAAFImport
