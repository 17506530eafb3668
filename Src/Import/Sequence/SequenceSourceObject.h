// The sequence source of a clip that plays a nested sequence. Audio and video sources differ
// only in their element, track group and class names, given as a SequenceSourceKind.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {

struct SequenceSourceKind {
    XmlUtils::TextView elementName;
    XmlUtils::TextView trackGroupElementName;
    XmlUtils::TextView classID;
    XmlUtils::TextView version;
};

inline constexpr SequenceSourceKind kAudioSequenceSource{u"AudioSequenceSource", u"AudioTrackGroup",
                                                         u"e8d4cc83-38cb-491f-9d94-e5f7e3b205ee", u"4"};
inline constexpr SequenceSourceKind kVideoSequenceSource{u"VideoSequenceSource", u"VideoTrackGroup",
                                                         u"4752dfa9-7a7e-4a3b-a25b-cafde1a8d036", u"2"};

class SequenceSourceObject : public ProjectObject {
public:
    SequenceSourceObject(ProjectDocument& importer, const SequenceSourceKind& kind, int64_t durationTicks,
                         const Text& sequenceID, const Text& trackGroupID);
};

} // namespace TessAAFImport
