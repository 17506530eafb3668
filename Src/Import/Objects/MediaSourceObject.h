// The media source of a clip that plays media. Audio and video sources differ only in their
// element, class and stream names, given as a MediaSourceKind.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"
#include "Platform/kvoTickTime.h"

namespace TessAAFImport {

struct MediaSourceKind {
    XmlUtils::TextView elementName;
    XmlUtils::TextView classID;
    XmlUtils::TextView version;
    XmlUtils::TextView streamElementName;
};

inline constexpr MediaSourceKind kAudioMediaSource{u"AudioMediaSource", u"f588da05-fc2a-4fbc-9383-74d653b379e3",
                                                   u"2", u"AudioStream"};
inline constexpr MediaSourceKind kVideoMediaSource{u"VideoMediaSource", u"e64ddf74-8fac-4682-8aa8-0e0ca2248949",
                                                   u"2", u"VideoStream"};

class MediaSourceObject : public ProjectObject {
public:
    MediaSourceObject(ProjectDocument& importer, const MediaSourceKind& kind, const Text& mediaID,
                      const Text& streamID, int64_t durationTicks, kvomediatypes::TickTime start,
                      kvomediatypes::TickTime end);
};

} // namespace TessAAFImport
